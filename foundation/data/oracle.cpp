#include "foundation/data/oracle.h"

#include "foundation/data/ado/cadena.h"
#include "foundation/data/ado/escaner_sql.h"
#include "platform/vbcompat.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTime>
#include <limits>
#include <vector>

using plataforma::ErrorApp;
using plataforma::LeeFechaHost;
using plataforma::TrimBlancos;

namespace {

const QString kErr5 = QStringLiteral("Llamada a procedimiento o argumento no válidos");

[[noreturn]] void Falla5() { throw ErrorApp(5, kErr5, QStringLiteral("DB_Dll")); }

bool EsLetraDeNombre(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Every occurrence of `de` (ignoring case) becomes `a`; an empty `de` changes nothing.
void Reemplaza(QString& s, const QString& de, const QString& a) {
    if (!de.isEmpty()) s.replace(de, a, Qt::CaseInsensitive);
}

// While the rules run, each non-empty quoted literal is written as a quote, its number in
// private-use digits and a quote. Outside literals the statement holds no quote at all, so a
// quote always opens such a stand-in: whatever characters the input holds, nothing outside
// quotes is taken for a literal, and there are as many numbers as literals.
constexpr char16_t kDigito0 = 0xE000;
constexpr int kBase = 0x1000;

QString Sustituto(qsizetype k) {
    QString d;
    do {
        d.prepend(QChar(char16_t(kDigito0 + k % kBase)));
        k /= kBase;
    } while (k > 0);
    return u'\'' + d + u'\'';
}

// At a quote of the working text: the number of the literal it stands for (-1 for the empty
// literal '', which stays as written) and, in `fin`, the position of its closing quote.
qsizetype LeeSustituto(const QString& s, qsizetype i, qsizetype* fin) {
    qsizetype j = s.indexOf(u'\'', i + 1);
    if (j < 0) j = s.size();
    *fin = j;
    qsizetype k = j == i + 1 ? -1 : 0;
    for (qsizetype p = i + 1; p < j; ++p) {
        const int d = s[p].unicode() - kDigito0;
        if (d < 0 || d >= kBase || k > (std::numeric_limits<qsizetype>::max() >> 12)) return -1;
        k = k * kBase + d;
    }
    return k;
}

// The closing quote of the literal opened at s[i] (a doubled quote is part of it); the
// statement's length when the quote is left unpaired.
qsizetype CierreDeLiteral(const QString& s, qsizetype i) {
    const qsizetype n = s.size();
    for (qsizetype j = i + 1; j < n; ++j) {
        if (s[j] != u'\'') continue;
        if (j + 1 < n && s[j + 1] == u'\'') {
            ++j;
            continue;
        }
        return j;
    }
    return n;
}

struct Enmascarado {
    QString texto;
    QStringList literales;   // as written between the quotes ('' kept)
    QStringList reemplazos;  // what each literal finally becomes, quotes included

    // A literal that a rule writes (the date style) joins the others.
    QString Agrega(const QString& contenido) {
        literales << contenido;
        reemplazos << u'\'' + contenido + u'\'';
        return Sustituto(literales.size() - 1);
    }
};

Enmascarado Enmascara(const QString& s) {
    Enmascarado r;
    const qsizetype n = s.size();
    r.texto.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        if (s[i] != u'\'') {
            r.texto += s[i];
            continue;
        }
        const qsizetype j = CierreDeLiteral(s, i);
        if (j >= n) Falla5();  // unpaired quote
        if (j == i + 1)
            r.texto += QStringLiteral("''");
        else
            r.texto += r.Agrega(s.mid(i + 1, j - i - 1));
        i = j;
    }
    return r;
}

QString Restaura(const Enmascarado& m, const QString& texto) {
    QString r;
    r.reserve(texto.size() + 16);
    for (qsizetype i = 0; i < texto.size(); ++i) {
        if (texto[i] != u'\'') {
            r += texto[i];
            continue;
        }
        // Two literals that a rule left side by side would read back as one.
        if (i > 0 && texto[i - 1] == u'\'') r += u' ';
        qsizetype fin;
        const qsizetype k = LeeSustituto(texto, i, &fin);
        if (k >= 0 && k < m.reemplazos.size())
            r += m.reemplazos[k];
        else
            r += QStringView(texto).mid(i, std::min(fin, texto.size() - 1) - i + 1);
        i = fin;
    }
    return r;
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
    const QString c =
        (s.contains(QStringLiteral(" WHERE "), Qt::CaseInsensitive) ? QStringLiteral(" AND ROWNUM <= ")
                                                                    : QStringLiteral(" WHERE ROWNUM <= ")) +
        n;
    Reemplaza(cuerpo, TrimBlancos(g), QStringLiteral(" "));
    Reemplaza(cuerpo, TrimBlancos(o), QStringLiteral(" "));
    s = cabeza + u' ' + cuerpo + u' ' + c + u' ' + g + u' ' + o;
}

// CHARINDEX(buscado, texto[, desde]) is INSTR(texto, buscado[, desde]), for the whole word
// only, calls inside the arguments included. One pass finds the calls and their arguments,
// a second writes the result; neither recurses nor copies a nested call's text twice, so deep
// nesting stays cheap.
void ReglaCharindex(QString& s) {
    static const QString nombre = QStringLiteral("charindex");
    const qsizetype largo = nombre.size();
    if (!s.contains(nombre, Qt::CaseInsensitive)) return;
    const qsizetype n = s.size();
    struct Llamada {
        qsizetype fin = -1;                                 // its ")", -1 while open
        std::vector<std::pair<qsizetype, qsizetype>> args;  // [desde, hasta) of each argument
        qsizetype desdeArg = 0;
        int nivel = 0;
    };
    std::vector<Llamada> llamadas;
    QHash<qsizetype, size_t> porInicio;  // the name's position -> its call; unclosed: rename only
    QSet<qsizetype> nombres;             // every whole-word name, to be written InStr
    std::vector<size_t> abiertas;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s[i];
        if ((c == u'c' || c == u'C') && (i == 0 || !EsLetraDeNombre(s[i - 1])) &&
            QStringView(s).mid(i, largo).compare(nombre, Qt::CaseInsensitive) == 0 &&
            (i + largo >= n || !EsLetraDeNombre(s[i + largo]))) {
            nombres.insert(i);
            qsizetype q = i + largo;
            while (q < n && s[q].isSpace()) ++q;
            if (q < n && s[q] == u'(') {
                porInicio.insert(i, llamadas.size());
                abiertas.push_back(llamadas.size());
                llamadas.push_back({});
                llamadas.back().desdeArg = q + 1;
                i = q;
            } else {
                i += largo - 1;
            }
            continue;
        }
        if (abiertas.empty()) continue;
        Llamada& l = llamadas[abiertas.back()];
        if (c == u'(') {
            ++l.nivel;
        } else if (c == u')' && l.nivel > 0) {
            --l.nivel;
        } else if (c == u',' && l.nivel == 0) {
            l.args.push_back({l.desdeArg, i});
            l.desdeArg = i + 1;
        } else if (c == u')') {
            l.args.push_back({l.desdeArg, i});
            l.fin = i;
            abiertas.pop_back();
        }
    }

    // Pieces still to write, last first: a range of the text or a fixed text.
    struct Tramo {
        qsizetype desde, hasta;
        QString fijo;
    };
    std::vector<Tramo> pendientes{{0, n, {}}};
    QString r;
    r.reserve(n + 16);
    while (!pendientes.empty()) {
        Tramo t = std::move(pendientes.back());
        pendientes.pop_back();
        if (t.desde < 0) {
            r += t.fijo;
            continue;
        }
        for (qsizetype i = t.desde; i < t.hasta; ++i) {
            if (!nombres.contains(i)) {
                r += s[i];
                continue;
            }
            const auto k = porInicio.find(i);
            if (k == porInicio.end() || llamadas[*k].fin < 0 || llamadas[*k].args.size() < 2) {
                r += QStringLiteral("InStr");
                i += largo - 1;
                continue;
            }
            const Llamada& l = llamadas[*k];
            auto args = l.args;
            std::swap(args[0], args[1]);
            pendientes.push_back({l.fin + 1, t.hasta, {}});
            pendientes.push_back({-1, -1, QStringLiteral(")")});
            for (size_t a = args.size(); a-- > 0;) {
                qsizetype d = args[a].first, h = args[a].second;
                while (d < h && s[d].isSpace()) ++d;
                while (h > d && s[h - 1].isSpace()) --h;
                pendientes.push_back({d, h, {}});
                if (a > 0) pendientes.push_back({-1, -1, QStringLiteral(", ")});
            }
            r += QStringLiteral("InStr(");
            break;
        }
    }
    s = r;
}

// After the first "WHERE ", a comparison "=" with an empty text is an IS NULL test; "<=", ">="
// and "!=" are other comparisons and stay.
void ReglaVacios(QString& s) {
    static const QString where = QStringLiteral("WHERE ");
    static const QRegularExpression conBlanco(QStringLiteral("(?<![<>!])= ''"));
    static const QRegularExpression sinBlanco(QStringLiteral("(?<![<>!])=''"));
    const qsizetype p = s.indexOf(where, 0, Qt::CaseInsensitive);
    if (p < 0) return;
    QString cola = s.mid(p);
    cola.replace(conBlanco, QStringLiteral(" IS NULL "));
    cola.replace(sinBlanco, QStringLiteral(" IS NULL "));
    s = s.left(p) + cola;
}

// Style 103 right inside TO_CHAR( becomes the date format, only as an argument of its own:
// "col103" or "1030" are other things.
void Regla103(Enmascarado& m) {
    const QString& s = m.texto;
    if (!s.contains(QStringLiteral("103"))) return;
    QString r;
    r.reserve(s.size() + 16);
    qsizetype parentesis = -1;  // last "(" written to r
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (s[i] == u'1' && QStringView(s).mid(i, 3) == u"103") {
            qsizetype a = i - 1, b = i + 3;
            while (a >= 0 && s[a].isSpace()) --a;
            while (b < n && s[b].isSpace()) ++b;
            const bool solo = a >= 0 && (s[a] == u'(' || s[a] == u',') && b < n && (s[b] == u')' || s[b] == u',');
            if (solo && parentesis >= 0 &&
                QStringView(r).left(parentesis + 1).endsWith(QStringLiteral("TO_CHAR("), Qt::CaseInsensitive)) {
                r += m.Agrega(QStringLiteral("DD/MM/YYYY"));
                i += 2;
                continue;
            }
        }
        if (s[i] == u'(') parentesis = r.size();
        r += s[i];
    }
    m.texto = r;
}

// Already the argument of TO_DATE: the text before position i ends in "TO_DATE(" and blanks.
bool TrasToDate(const QString& s, qsizetype i) {
    static const QString toDate = QStringLiteral("to_date(");
    qsizetype a = i - 1;
    while (a >= 0 && s[a].isSpace()) --a;
    return QStringView(s).left(a + 1).endsWith(toDate, Qt::CaseInsensitive);
}

void ReglaFechas(Enmascarado& m) {
    for (qsizetype i = 0; i < m.texto.size(); ++i) {
        if (m.texto[i] != u'\'') continue;
        qsizetype fin;
        const qsizetype k = LeeSustituto(m.texto, i, &fin);
        const qsizetype inicio = i;
        i = fin;
        if (k < 0 || k >= m.literales.size()) continue;
        // Only the host's own date forms count; anything else ('1/2', '12:30', codes) is text.
        const auto f = LeeFechaHost(m.literales[k]);
        if (!f) continue;
        if (TrasToDate(m.texto, inicio)) continue;
        const QString dia = f->fecha.toString(QStringLiteral("dd/MM/yyyy"));
        m.reemplazos[k] = f->conHora ? QStringLiteral("TO_DATE('%1 %2','DD/MM/YYYY HH24:MI:SS')")
                                           .arg(dia, f->hora.toString(QStringLiteral("HH:mm:ss")))
                                     : QStringLiteral("TO_DATE('%1','DD/MM/YYYY')").arg(dia);
    }
}

// The statement with every quoted literal, quoted name and comment made one blank: what a
// keyword test may see.
QString SoloCodigo(const QString& s) {
    const QString m = ado::MascaraSql(s);
    QString r;
    r.reserve(m.size());
    for (qsizetype i = 0; i < m.size(); ++i) {
        const char16_t c = m[i].unicode();
        if (c != ado::kMarcaLiteral && c != ado::kMarcaComentario)
            r += m[i];
        else if (i == 0 || m[i - 1].unicode() != c)
            r += u' ';
    }
    return r;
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
    // Asked once per statement a script runs, of the same string: the last answer is kept.
    thread_local bool visto = false;
    thread_local QString ultima;
    thread_local bool oracle = false;
    if (visto && cadenaConexion == ultima) return oracle;
    const QString p = ado::CadenaConexion(cadenaConexion).valor(QStringLiteral("Provider"));
    oracle = p.contains(QStringLiteral("ORACLE"), Qt::CaseInsensitive) ||
             p.startsWith(QStringLiteral("MSDAORA"), Qt::CaseInsensitive);
    ultima = cadenaConexion;
    visto = true;
    return oracle;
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
    Regla103(m);
    Reemplaza(s, QStringLiteral("SUBSTRING("), QStringLiteral("SUBSTR("));
    Reemplaza(s, QStringLiteral("ISNULL("), QStringLiteral("NVL("));
    return Restaura(m, s);
}

QString AnulaSentenciaNoOracle(QString& sentencia) {
    // Words inside a quoted value or a comment are data, never a reason to drop a write.
    const QString codigo = SoloCodigo(sentencia);
    if (codigo.contains(QStringLiteral("SET NOCOUNT"), Qt::CaseInsensitive) ||
        codigo.contains(QStringLiteral("IF NOT EXIST"), Qt::CaseInsensitive))
        sentencia.clear();
    return sentencia;
}

namespace {

struct Clave {
    QString texto;
    bool blancoDetras;  // written with a trailing blank: any white space after it
    bool finDePalabra;  // must not run on into a longer word (COMMIT, not COMMITTED)
};

const std::vector<Clave>& Claves() {
    static const std::vector<Clave> c = {
        {QStringLiteral("INSERT"), true, false},
        {QStringLiteral("DELETE"), true, false},
        {QStringLiteral("UPDATE"), true, false},
        {QStringLiteral("CREATE"), true, false},
        {QStringLiteral("DROP"), true, false},
        {QStringLiteral("ALTER"), true, false},
        {QStringLiteral("SET TRANSACTION"), false, true},
        {QStringLiteral("COMMIT"), false, true},
        {QStringLiteral("ROLLBACK"), false, true},
        {QStringLiteral("IF NOT EXIST"), false, false},
        {QStringLiteral("IF EXIST"), false, false},
        {QStringLiteral("GRANT"), true, false},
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
                if (!TrimBlancos(traducida).isEmpty()) {
                    // The count is a Long: beyond it, the old runtime's overflow, never a wrap.
                    int32_t suma;
                    if (__builtin_add_overflow(afectados, destino.Ejecuta(traducida), &suma))
                        throw ErrorApp(plataforma::kErrDesbordamiento, QStringLiteral("Desbordamiento"));
                    afectados = suma;
                }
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
