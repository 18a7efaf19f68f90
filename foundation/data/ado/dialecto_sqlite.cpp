// The SQL Server forms the host statements use, written for SQLite. Quoted literals and
// bracketed names are never touched.
#include <QRegularExpression>

#include "foundation/data/ado/odbc.h"

namespace ado {

namespace {

const QChar kLiteral(1);
const QChar kComentario(2);

// The same text with every '…', "…" and […] (delimiters included) replaced by kLiteral and
// every comment by kComentario, so positions match the original.
QString Mascara(const QString& sql) {
    QString m = sql;
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        const QChar sig = i + 1 < n ? sql[i + 1] : QChar();
        if ((c == QLatin1Char('-') && sig == QLatin1Char('-')) || (c == QLatin1Char('/') && sig == QLatin1Char('*'))) {
            // A quote in a comment opens no literal.
            int fin;
            if (c == QLatin1Char('-')) {
                fin = sql.indexOf(QLatin1Char('\n'), i);
                fin = fin < 0 ? n : fin;  // the line end stays
            } else {
                fin = sql.indexOf(QLatin1String("*/"), i + 2);
                fin = fin < 0 ? n : fin + 2;
            }
            for (int k = i; k < fin; ++k) m[k] = kComentario;
            i = fin;
            continue;
        }
        QChar cierre;
        if (c == QLatin1Char('\'')) cierre = QLatin1Char('\'');
        else if (c == QLatin1Char('"')) cierre = QLatin1Char('"');
        else if (c == QLatin1Char('[')) cierre = QLatin1Char(']');
        if (cierre.isNull()) {
            ++i;
            continue;
        }
        int j = i + 1;
        for (;;) {
            if (j >= n) break;
            if (sql[j] == cierre) {
                if (cierre != QLatin1Char(']') && j + 1 < n && sql[j + 1] == cierre) {
                    j += 2;
                    continue;
                }
                break;
            }
            ++j;
        }
        const int fin = std::min(j, n - 1);
        for (int k = i; k <= fin; ++k) m[k] = kLiteral;
        i = fin + 1;
    }
    return m;
}

// SELECT [DISTINCT] TOP n … → SELECT [DISTINCT] … LIMIT n, at the end of that SELECT.
void TopALimit(QString& sql, QString& mascara) {
    static const QRegularExpression re(QStringLiteral(R"(\bSELECT(?:\s+DISTINCT)?\s+(TOP\s+(\d+)\s+))"),
                                       QRegularExpression::CaseInsensitiveOption);
    QList<QRegularExpressionMatch> hallados;
    auto it = re.globalMatch(mascara);
    while (it.hasNext()) hallados << it.next();
    for (int h = hallados.size() - 1; h >= 0; --h) {
        const auto& m = hallados[h];
        int profundidad = 0;
        int fin = mascara.size();
        for (int k = m.capturedEnd(); k < mascara.size(); ++k) {
            const QChar c = mascara[k];
            if (c == QLatin1Char('(')) ++profundidad;
            else if (c == QLatin1Char(')')) {
                if (profundidad == 0) {
                    fin = k;
                    break;
                }
                --profundidad;
            } else if (c == QLatin1Char(';') && profundidad == 0) {
                fin = k;
                break;
            }
        }
        // Before the blanks and comments that end that SELECT.
        while (fin > m.capturedEnd() && (mascara[fin - 1].isSpace() || mascara[fin - 1] == kComentario)) --fin;
        const QString limite = QStringLiteral(" LIMIT ") + m.captured(2);
        sql.insert(fin, limite);
        mascara.insert(fin, limite);
        sql.remove(m.capturedStart(1), m.capturedLength(1));
        mascara.remove(m.capturedStart(1), m.capturedLength(1));
    }
}

QString Reglas(QString t) {
    static const QRegularExpression nolock(QStringLiteral(R"(\bwith\s*\(\s*nolock\s*\))"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression getdate(QStringLiteral(R"(\bgetdate\s*\(\s*\))"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression isnull(QStringLiteral(R"(\bisnull\s*\()"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression len(QStringLiteral(R"(\blen\s*\()"), QRegularExpression::CaseInsensitiveOption);
    t.replace(nolock, QString());
    t.replace(getdate, QStringLiteral("datetime('now','localtime')"));
    t.replace(isnull, QStringLiteral("IFNULL("));
    t.replace(len, QStringLiteral("LENGTH("));
    return t;
}

bool TrasComparacion(const QString& hecho) {
    int k = hecho.size() - 1;
    while (k >= 0 && hecho[k].isSpace()) --k;
    if (k < 0) return false;
    const QChar c = hecho[k];
    return c == QLatin1Char('=') || c == QLatin1Char('<') || c == QLatin1Char('>');
}

}  // namespace

QString DialectoSqlite(const QString& entrada) {
    QString sql = entrada;
    QString mascara = Mascara(sql);
    TopALimit(sql, mascara);
    // The rest of the rules work on the pieces outside literals; a text literal compared with
    // "=" (or <, >) compares ignoring case, as the old engines did.
    QString salida;
    int i = 0;
    const int n = sql.size();
    while (i < n) {
        int j = i;
        if (mascara[i] == kComentario) {
            while (j < n && mascara[j] == kComentario) ++j;
            salida += sql.mid(i, j - i);
        } else if (mascara[i] == kLiteral) {
            while (j < n && mascara[j] == kLiteral) ++j;
            const QString literal = sql.mid(i, j - i);
            const bool texto = literal.startsWith(QLatin1Char('\''));
            const bool comparado = texto && TrasComparacion(salida);
            salida += literal;
            if (comparado) salida += QStringLiteral(" COLLATE NOCASE");
        } else {
            while (j < n && mascara[j] != kLiteral && mascara[j] != kComentario) ++j;
            salida += Reglas(sql.mid(i, j - i));
        }
        i = j;
    }
    return salida;
}

QStringList DivideLote(const QString& sql) {
    static const QRegularExpression disparador(QStringLiteral(R"(\bCREATE\s+(TEMP\s+|TEMPORARY\s+)?TRIGGER\b)"),
                                               QRegularExpression::CaseInsensitiveOption);
    const QString mascara = Mascara(sql);
    if (disparador.match(mascara).hasMatch()) return {sql};  // its body holds ";"
    QStringList piezas;
    int desde = 0;
    for (int i = 0; i <= mascara.size(); ++i) {
        if (i < mascara.size() && mascara[i] != QLatin1Char(';')) continue;
        const QString pieza = sql.mid(desde, i - desde);
        if (!pieza.trimmed().isEmpty()) piezas << pieza;
        desde = i + 1;
    }
    if (piezas.isEmpty()) piezas << sql;
    return piezas;
}

}  // namespace ado
