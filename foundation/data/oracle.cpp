#include "foundation/data/oracle.h"

#include "foundation/data/ado/cadena.h"
#include "platform/vbcompat.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>
#include <vector>

using plataforma::ErrorApp;
using plataforma::TrimBlancos;

namespace {

const QString kErr5 = QStringLiteral("Llamada a procedimiento o argumento no válidos");

[[noreturn]] void Falla5() { throw ErrorApp(5, kErr5, QStringLiteral("DB_Dll")); }

bool EsLetraDeNombre(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Every occurrence of `de` (ignoring case) becomes `a`; an empty `de` changes nothing.
void Reemplaza(QString& s, const QString& de, const QString& a) {
    if (!de.isEmpty()) s.replace(de, a, Qt::CaseInsensitive);
}

// One private-use character stands for each non-empty quoted literal while the rules run,
// so no rule can see or change what a literal holds.
constexpr char16_t kMarca = 0xE000;
constexpr int kMaxLiterales = 0xF8FF - 0xE000;

struct Enmascarado {
    QString texto;
    QStringList literales;   // as written between the quotes ('' kept)
    QStringList reemplazos;  // what each literal finally becomes, quotes included
};

Enmascarado Enmascara(const QString& s) {
    Enmascarado r;
    const int n = s.size();
    for (int i = 0; i < n; ++i) {
        if (s[i] != u'\'') {
            r.texto += s[i];
            continue;
        }
        int j = i + 1;
        for (;;) {
            if (j >= n) Falla5();   // unpaired quote
            if (s[j] == u'\'') {
                if (j + 1 < n && s[j + 1] == u'\'') {
                    j += 2;
                    continue;
                }
                break;
            }
            ++j;
        }
        const QString contenido = s.mid(i + 1, j - i - 1);
        if (contenido.isEmpty() || r.literales.size() >= kMaxLiterales) {
            r.texto += s.mid(i, j - i + 1);
        } else {
            r.texto += QChar(char16_t(kMarca + r.literales.size()));
            r.literales << contenido;
            r.reemplazos << u'\'' + contenido + u'\'';
        }
        i = j;
    }
    return r;
}

QString Restaura(const Enmascarado& m, const QString& texto) {
    QString r;
    r.reserve(texto.size() + 16);
    for (QChar c : texto) {
        const int k = c.unicode() - kMarca;
        if (k >= 0 && k < m.reemplazos.size())
            r += m.reemplazos[k];
        else
            r += c;
    }
    return r;
}

// A literal counts as a date only in the forms the host writes: D/M/YYYY, D-M-YYYY or
// YYYY-MM-DD, optionally followed by H:MM[:SS]. Anything else (codes, '1/2', '12:30') is text.
bool LeeFecha(const QString& t, QDate& fecha, QTime& hora, bool& conHora) {
    static const QRegularExpression dmy(
        QStringLiteral(R"(^(\d{1,2})([/-])(\d{1,2})\2(\d{4})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?)?$)"));
    static const QRegularExpression ymd(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2}))?)?$)"));
    int d, m, a, h = 0, mi = 0, se = 0;
    QRegularExpressionMatch x = dmy.match(t);
    int base;
    if (x.hasMatch()) {
        d = x.captured(1).toInt();
        m = x.captured(3).toInt();
        a = x.captured(4).toInt();
        base = 5;
    } else {
        x = ymd.match(t);
        if (!x.hasMatch()) return false;
        a = x.captured(1).toInt();
        m = x.captured(2).toInt();
        d = x.captured(3).toInt();
        base = 4;
    }
    fecha = QDate(a, m, d);
    if (!fecha.isValid()) return false;
    conHora = x.hasCaptured(base);
    if (conHora) {
        h = x.captured(base).toInt();
        mi = x.captured(base + 1).toInt();
        se = x.hasCaptured(base + 2) ? x.captured(base + 2).toInt() : 0;
        hora = QTime(h, mi, se);
        if (!hora.isValid()) return false;
    }
    return true;
}

// Row limit: TOP n becomes a ROWNUM condition; a query whose order or grouping decides which
// rows are first is wrapped, since ROWNUM is applied before ORDER BY and GROUP BY.
void ReglaTop(QString& s) {
    static const QRegularExpression top(QStringLiteral(R"((?<![\p{L}\p{N}_])top(?= ))"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = top.match(s);
    if (!m.hasMatch()) return;
    const int p = int(m.capturedStart());
    const QString cabeza = s.left(p);
    const QString resto = TrimBlancos(s.mid(p + 3));
    const int blanco = int(resto.indexOf(u' '));
    if (blanco < 0) Falla5();
    const QString n = resto.left(blanco);
    QString cuerpo = resto.mid(blanco + 1);

    static const QRegularExpression soloSelect(QStringLiteral(R"(^\s*select(\s+distinct)?\s*$)"),
                                               QRegularExpression::CaseInsensitiveOption);
    const bool ordena = s.contains(QStringLiteral("ORDER BY"), Qt::CaseInsensitive) ||
                        s.contains(QStringLiteral(" GROUP BY "), Qt::CaseInsensitive) ||
                        s.contains(QStringLiteral(" OR "), Qt::CaseInsensitive);
    if (ordena && soloSelect.match(cabeza).hasMatch()) {
        s = QStringLiteral("SELECT * FROM (") + cabeza + cuerpo + QStringLiteral(") WHERE ROWNUM <= ") + n;
        return;
    }

    QString g, o;
    const int pg = int(s.indexOf(QStringLiteral(" GROUP BY "), 0, Qt::CaseInsensitive));
    if (pg >= 0) {
        g = s.mid(pg);
    } else {
        const int po = int(s.indexOf(QStringLiteral("ORDER BY "), 0, Qt::CaseInsensitive));
        if (po >= 0) o = s.mid(po);
    }
    const QString c = (s.contains(QStringLiteral(" WHERE "), Qt::CaseInsensitive) ? QStringLiteral(" AND ROWNUM <= ")
                                                                                    : QStringLiteral(" WHERE ROWNUM <= ")) +
                      n;
    Reemplaza(cuerpo, TrimBlancos(g), QStringLiteral(" "));
    Reemplaza(cuerpo, TrimBlancos(o), QStringLiteral(" "));
    s = cabeza + u' ' + cuerpo + u' ' + c + u' ' + g + u' ' + o;
}

// CHARINDEX(buscado, texto[, desde]) is INSTR(texto, buscado[, desde]).
void ReglaCharindex(QString& s) {
    static const QString nombre = QStringLiteral("charindex");
    int desde = 0;
    for (;;) {
        const int p = int(s.indexOf(nombre, desde, Qt::CaseInsensitive));
        if (p < 0) return;
        int q = p + int(nombre.size());
        while (q < s.size() && s[q].isSpace()) ++q;
        if (q >= s.size() || s[q] != u'(') {
            s.replace(p, nombre.size(), QStringLiteral("InStr"));
            desde = p + 5;
            continue;
        }
        // Top-level arguments up to the matching parenthesis.
        QStringList args;
        int nivel = 0, inicio = q + 1, fin = -1;
        for (int i = q + 1; i < s.size(); ++i) {
            const QChar c = s[i];
            if (c == u'(') ++nivel;
            else if (c == u')') {
                if (nivel == 0) {
                    args << s.mid(inicio, i - inicio);
                    fin = i;
                    break;
                }
                --nivel;
            } else if (c == u',' && nivel == 0) {
                args << s.mid(inicio, i - inicio);
                inicio = i + 1;
            }
        }
        if (fin < 0 || args.size() < 2) {
            s.replace(p, nombre.size(), QStringLiteral("InStr"));
            desde = p + 5;
            continue;
        }
        std::swap(args[0], args[1]);
        for (QString& a : args) a = a.trimmed();
        const QString nuevo = QStringLiteral("InStr(") + args.join(QStringLiteral(", ")) + u')';
        s.replace(p, fin - p + 1, nuevo);
        desde = p + int(nuevo.size());
    }
}

void ReglaVacios(QString& s) {
    static const QString where = QStringLiteral("WHERE ");
    int p = int(s.indexOf(where, 0, Qt::CaseInsensitive));
    if (p < 0) return;
    QString cola = s.mid(p);
    Reemplaza(cola, QStringLiteral("= ''"), QStringLiteral(" IS NULL "));
    s = s.left(p) + cola;
    p = int(s.indexOf(where, 0, Qt::CaseInsensitive));
    cola = s.mid(p);
    Reemplaza(cola, QStringLiteral("=''"), QStringLiteral(" IS NULL "));
    s = s.left(p) + cola;
}

void Regla103(QString& s) {
    static const QString formato = QStringLiteral("'DD/MM/YYYY'");
    int desde = 0;
    for (;;) {
        const int p = int(s.indexOf(QStringLiteral("103"), desde));
        if (p < 0) return;
        const int par = int(s.lastIndexOf(u'(', p));
        if (par >= 0 && s.left(par + 1).endsWith(QStringLiteral("TO_CHAR("), Qt::CaseInsensitive)) {
            s.replace(p, 3, formato);
            desde = p + int(formato.size());
        } else {
            desde = p + 3;
        }
    }
}

void ReglaFechas(Enmascarado& m) {
    static const QRegularExpression antesToDate(QStringLiteral(R"(to_date\(\s*$)"),
                                                QRegularExpression::CaseInsensitiveOption);
    for (int i = 0; i < m.texto.size(); ++i) {
        const int k = m.texto[i].unicode() - kMarca;
        if (k < 0 || k >= m.literales.size()) continue;
        QDate f;
        QTime h;
        bool conHora = false;
        if (!LeeFecha(m.literales[k], f, h, conHora)) continue;
        // Already the argument of TO_DATE: leave it as written.
        if (antesToDate.match(m.texto.left(i)).hasMatch()) continue;
        const QString dia = f.toString(QStringLiteral("dd/MM/yyyy"));
        m.reemplazos[k] = conHora ? QStringLiteral("TO_DATE('%1 %2','DD/MM/YYYY HH24:MI:SS')")
                                        .arg(dia, h.toString(QStringLiteral("HH:mm:ss")))
                                  : QStringLiteral("TO_DATE('%1','DD/MM/YYYY')").arg(dia);
    }
}

// Replacement outside quoted literals only (an unterminated literal runs to the end).
QString FueraDeLiterales(const QString& s, const std::function<void(QString&)>& regla) {
    QString r, tramo;
    bool dentro = false;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (!dentro && c == u'\'') {
            regla(tramo);
            r += tramo;
            tramo.clear();
            dentro = true;
            r += c;
        } else if (dentro) {
            r += c;
            if (c == u'\'') {
                if (i + 1 < s.size() && s[i + 1] == u'\'') {
                    r += s[++i];
                } else {
                    dentro = false;
                }
            }
        } else {
            tramo += c;
        }
    }
    regla(tramo);
    return r + tramo;
}

}  // namespace

bool EsConexionOracle(const QString& cadenaConexion) {
    const QString p = ado::CadenaConexion(cadenaConexion).valor(QStringLiteral("Provider"));
    return p.contains(QStringLiteral("ORACLE"), Qt::CaseInsensitive) ||
           p.startsWith(QStringLiteral("MSDAORA"), Qt::CaseInsensitive);
}

QString ReescribeOracle(const QString& sentencia) {
    Enmascarado m = Enmascara(sentencia);
    QString& s = m.texto;
    static const QRegularExpression nolock(QStringLiteral(R"(with\s*\(\s*nolock\s*\))"),
                                           QRegularExpression::CaseInsensitiveOption);
    s.replace(nolock, QString());
    ReglaTop(s);
    for (int k = 0; k <= 4; ++k)
        Reemplaza(s, QStringLiteral(" LEN") + QString(k, u' ') + u'(', QStringLiteral(" LENGTH("));
    s.replace(u'[', u'"').replace(u']', u'"');
    ReglaFechas(m);
    ReglaCharindex(s);
    Reemplaza(s, QStringLiteral("CONVERT(NVARCHAR,"), QStringLiteral("TO_CHAR("));
    Reemplaza(s, QStringLiteral("CONVERT(INT,"), QStringLiteral("TO_NUMBER("));
    ReglaVacios(s);
    Regla103(s);
    Reemplaza(s, QStringLiteral("SUBSTRING("), QStringLiteral("SUBSTR("));
    Reemplaza(s, QStringLiteral("ISNULL("), QStringLiteral("NVL("));
    return Restaura(m, s);
}

QString AnulaSentenciaNoOracle(QString& sentencia) {
    if (sentencia.contains(QStringLiteral("SET NOCOUNT"), Qt::CaseInsensitive) ||
        sentencia.contains(QStringLiteral("IF NOT EXIST"), Qt::CaseInsensitive))
        sentencia.clear();
    return sentencia;
}

namespace {

struct Clave {
    QString texto;
    bool blancoDetras;   // written with a trailing blank: any white space after it
    bool finDePalabra;   // must not run on into a longer word (COMMIT, not COMMITTED)
};

const std::vector<Clave>& Claves() {
    static const std::vector<Clave> c = {
        {QStringLiteral("INSERT"), true, false},          {QStringLiteral("DELETE"), true, false},
        {QStringLiteral("UPDATE"), true, false},          {QStringLiteral("CREATE"), true, false},
        {QStringLiteral("DROP"), true, false},            {QStringLiteral("ALTER"), true, false},
        {QStringLiteral("SET TRANSACTION"), false, true}, {QStringLiteral("COMMIT"), false, true},
        {QStringLiteral("ROLLBACK"), false, true},        {QStringLiteral("IF NOT EXIST"), false, false},
        {QStringLiteral("IF EXIST"), false, false},       {QStringLiteral("GRANT"), true, false},
    };
    return c;
}

// A keyword starts a statement only outside literals, at the start of a word, and not as
// part of a clause (WITH GRANT OPTION, ON DELETE, FOR UPDATE, INSTEAD OF INSERT, GRANT INSERT,
// a list after a comma).
bool EsCorte(const QString& s, int i) {
    if (i > 0 && EsLetraDeNombre(s[i - 1])) return false;
    bool coincide = false;
    for (const Clave& k : Claves()) {
        const int n = int(k.texto.size());
        if (QStringView(s).mid(i, n).compare(k.texto, Qt::CaseInsensitive) != 0) continue;
        if (k.blancoDetras && !(i + n < s.size() && s[i + n].isSpace())) continue;
        if (k.finDePalabra && i + n < s.size() && EsLetraDeNombre(s[i + n])) continue;
        coincide = true;
        break;
    }
    if (!coincide) return false;
    int j = i - 1;
    while (j >= 0 && s[j].isSpace()) --j;
    if (j >= 0 && s[j] == u',') return false;
    int fin = j + 1;
    while (j >= 0 && EsLetraDeNombre(s[j])) --j;
    const QString previa = s.mid(j + 1, fin - j - 1).toUpper();
    static const QStringList enlaces = {QStringLiteral("WITH"), QStringLiteral("ON"), QStringLiteral("FOR"),
                                        QStringLiteral("OF"), QStringLiteral("GRANT")};
    return !enlaces.contains(previa);
}

QList<int> Cortes(const QString& s) {
    QList<int> r;
    bool dentro = false;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'\'') {
            if (dentro && i + 1 < s.size() && s[i + 1] == u'\'') {
                ++i;
                continue;
            }
            dentro = !dentro;
            continue;
        }
        if (!dentro && EsCorte(s, i)) r << i;
    }
    return r;
}

}  // namespace

QString EjecutaScriptOracle(QString& script, int32_t& afectados, DestinoScript& destino) {
    const auto normaliza = [](QString& t) {
        const std::pair<const char*, const char*> pasos[] = {
            {"SET NOCOUNT ON", ""},
            {"SET NOCOUNT OFF", ""},
            {" GO ", " "},
            {"\r\nGO ", " "},
            {"\r\nGO ", " "},
            {"\r\nGO\r\n", " "},
            {"\r", " "},
            {"BEGIN TRANSACTION", "SET TRANSACTION"},
            {"BEGIN TRANS", "SET TRANSACTION"},
            {"COMMIT TRANSACTION", "COMMIT"},
            {"COMMIT TRANS", "COMMIT"},
            {"ROLLBACK TRANSACTION", "ROLLBACK"},
            {"ROLLBACK TRANS", "ROLLBACK"},
        };
        for (const auto& [de, a] : pasos) Reemplaza(t, QString::fromLatin1(de), QString::fromLatin1(a));
    };
    script = FueraDeLiterales(script, normaliza);
    const QString texto = script;
    const QList<int> cortes = Cortes(texto);
    bool transaccionPropia = false;
    try {
        for (int k = 0; k < cortes.size(); ++k) {
            const int fin = k + 1 < cortes.size() ? cortes[k + 1] : int(texto.size());
            // Pieces are compared and sent without surrounding line ends as well as blanks.
            QString pieza = texto.mid(cortes[k], fin - cortes[k]).trimmed();
            if (pieza.compare(QStringLiteral("SET TRANSACTION"), Qt::CaseInsensitive) == 0) {
                destino.IniciaTransaccion();
                transaccionPropia = true;
            } else if (pieza.compare(QStringLiteral("COMMIT"), Qt::CaseInsensitive) == 0) {
                destino.ConfirmaTransaccion();
                transaccionPropia = false;
            } else if (pieza.compare(QStringLiteral("ROLLBACK"), Qt::CaseInsensitive) == 0) {
                destino.DeshaceTransaccion();
                transaccionPropia = false;
            } else {
                QString traducida = destino.Traduce(pieza);
                AnulaSentenciaNoOracle(traducida);
                if (!TrimBlancos(traducida).isEmpty()) afectados += destino.Ejecuta(traducida);
            }
            script = texto.mid(fin);
        }
    } catch (const ErrorApp&) {
        // Work begun here must not stay pending on the connection.
        if (transaccionPropia) plataforma::SinError([&] { destino.DeshaceTransaccion(); });
        throw;
    }
    destino.LimpiaAvisoSinResultado();
    return QString();
}
