// The SQL Server forms the host statements use, written for SQLite. Quoted literals and
// bracketed names are never touched.
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

#include "foundation/data/ado/escaner_sql.h"
#include "foundation/data/ado/odbc.h"

namespace ado {

namespace {

const QChar kLiteral(kMarcaLiteral);
const QChar kComentario(kMarcaComentario);

// ASCII word characters by table.
constexpr std::array<uint8_t, 128> kClases = [] {
    std::array<uint8_t, 128> t{};
    for (int c = 0; c < 128; ++c)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') t[c] = 1;
    return t;
}();

inline bool EsLetraPalabra(char16_t c) { return c < 128 && kClases[c] == 1; }

// A character outside ASCII that some case of it writes as an ASCII letter (the Kelvin sign, the
// long s, the dotted and dotless i): a keyword may be written with it.
bool CasoAscii(char16_t c) {
    const QChar q(c);
    return q.toCaseFolded().unicode() < 128 || q.toLower().unicode() < 128 || q.toUpper().unicode() < 128;
}

// Bit k set when claves[k] (lower-case ASCII letters) occurs in `t` ignoring case at the start
// of a word. Every rule's expression begins its keyword at a word boundary, so a rule without its
// bit cannot match and its expression is not run. Text with a character whose case is written in
// ASCII asks Qt, which folds case as the expressions do; other letters outside ASCII (accents)
// cannot spell an ASCII keyword.
template <size_t N>
unsigned ClavesEn(QStringView t, const QLatin1StringView (&claves)[N]) {
    const char16_t* p = t.utf16();
    const qsizetype n = t.size();
    unsigned hay = 0;
    bool asciiEnOtroCaso = false;
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = p[i];
        if (!EsLetraPalabra(c)) {
            if (c >= 128 && !asciiEnOtroCaso) asciiEnOtroCaso = CasoAscii(c);
            ++i;
            continue;
        }
        const char16_t b = char16_t(c | 0x20);
        for (size_t k = 0; k < N; ++k) {
            const QLatin1StringView& clave = claves[k];
            const qsizetype m = clave.size();
            if (b != char16_t(clave[0].unicode()) || i + m > n) continue;
            qsizetype j = 1;
            while (j < m && char16_t(p[i + j] | 0x20) == char16_t(clave[j].unicode())) ++j;
            if (j == m) hay |= 1u << k;
        }
        // The rest of the word starts no keyword.
        for (++i; i < n && EsLetraPalabra(p[i]); ++i) {}
    }
    if (asciiEnOtroCaso)
        for (size_t k = 0; k < N; ++k)
            if (!(hay & (1u << k)) && t.contains(claves[k], Qt::CaseInsensitive)) hay |= 1u << k;
    return hay;
}

bool TieneClave(QStringView t, QLatin1StringView clave) {
    const QLatin1StringView claves[] = {clave};
    return ClavesEn(t, claves) != 0;
}

// SELECT [DISTINCT] TOP n … → SELECT [DISTINCT] … LIMIT n, at the end of that SELECT: before the
// blanks and comments ahead of the first ")" or ";" at its own depth, or of the text's end. One
// walk over the text, however many there are: each SELECT waits on a stack for the end of its
// depth. Several ending at the same place put their LIMITs there, the last SELECT's first.
void TopALimit(QString& sql, QString& mascara) {
    if (!TieneClave(mascara, QLatin1StringView("top"))) return;
    static const QRegularExpression re(QStringLiteral(R"(\bSELECT(?:\s+DISTINCT)?\s+(TOP\s+(\d+)\s+))"),
                                       QRegularExpression::CaseInsensitiveOption);
    struct Top {
        qsizetype desde, hasta;   // the "TOP n " removed
        qsizetype numero, largo;  // its n
        qsizetype fin;            // where its SELECT ends
    };
    std::vector<Top> tops;
    for (auto it = re.globalMatch(mascara); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        tops.push_back({m.capturedStart(1), m.capturedEnd(1), m.capturedStart(2), m.capturedLength(2), mascara.size()});
    }
    if (tops.empty()) return;
    const qsizetype n = mascara.size();
    const char16_t* c = reinterpret_cast<const char16_t*>(mascara.utf16());
    std::vector<std::pair<qsizetype, size_t>> abiertos;  // depth, SELECT; depths never decrease upwards
    size_t siguiente = 0;
    qsizetype profundidad = 0;
    for (qsizetype k = 0; k < n; ++k) {
        while (siguiente < tops.size() && tops[siguiente].hasta <= k) abiertos.emplace_back(profundidad, siguiente++);
        if (c[k] == u'(') {
            ++profundidad;
        } else if (c[k] == u')' || c[k] == u';') {
            while (!abiertos.empty() && abiertos.back().first == profundidad) {
                tops[abiertos.back().second].fin = k;
                abiertos.pop_back();
            }
            if (c[k] == u')') --profundidad;
        }
    }
    // The blanks and comments before each end, walked once per end: the last SELECT ending there
    // stops no earlier than its own TOP, and the earlier ones stop at its LIMIT.
    const auto blanco = [&](qsizetype k) { return QChar(c[k]).isSpace() || c[k] == kMarcaComentario; };
    std::unordered_map<qsizetype, qsizetype> puestos;
    for (size_t h = tops.size(); h-- > 0;) {
        Top& t = tops[h];
        const auto [p, nuevo] = puestos.try_emplace(t.fin, t.fin);
        if (nuevo)
            while (p->second > t.hasta && blanco(p->second - 1)) --p->second;
        t.fin = p->second;
    }
    // The pieces put back together in text order: at each place, the LIMITs of the later SELECTs
    // first, then the TOPs removed.
    std::vector<size_t> orden(tops.size());
    for (size_t h = 0; h < orden.size(); ++h) orden[h] = orden.size() - 1 - h;
    std::stable_sort(orden.begin(), orden.end(), [&](size_t a, size_t b) { return tops[a].fin < tops[b].fin; });
    const QLatin1StringView limit(" LIMIT ");
    qsizetype extra = 0;
    for (const Top& t : tops) extra += limit.size() + t.largo;
    QString nuevoSql, nuevaMascara;
    nuevoSql.reserve(n + extra);
    nuevaMascara.reserve(n + extra);
    qsizetype desde = 0;
    size_t quita = 0, pone = 0;
    const auto copia = [&](qsizetype hasta) {
        if (hasta <= desde) return;
        nuevoSql.append(QStringView(sql).mid(desde, hasta - desde));
        nuevaMascara.append(QStringView(mascara).mid(desde, hasta - desde));
        desde = hasta;
    };
    while (quita < tops.size() || pone < orden.size()) {
        // A LIMIT goes in before a TOP that starts at the same place is removed.
        if (pone < orden.size() && (quita >= tops.size() || tops[orden[pone]].fin <= tops[quita].desde)) {
            const Top& t = tops[orden[pone++]];
            copia(t.fin);
            const QStringView numero = QStringView(mascara).mid(t.numero, t.largo);
            nuevoSql.append(limit).append(numero);
            nuevaMascara.append(limit).append(numero);
        } else {
            const Top& t = tops[quita++];
            copia(t.desde);
            desde = t.hasta;
        }
    }
    copia(n);
    sql = std::move(nuevoSql);
    mascara = std::move(nuevaMascara);
}

// The keywords of Reglas' rules, each at the start of its expression's match.
const QLatin1StringView kClavesReglas[] = {QLatin1StringView("nolock"), QLatin1StringView("getdate"),
                                           QLatin1StringView("isnull"), QLatin1StringView("len")};

QString Reglas(QString t) {
    static const QRegularExpression nolock(QStringLiteral(R"(\bwith\s*\(\s*nolock\s*\))"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression getdate(QStringLiteral(R"(\bgetdate\s*\(\s*\))"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression isnull(QStringLiteral(R"(\bisnull\s*\()"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression len(QStringLiteral(R"(\blen\s*\()"), QRegularExpression::CaseInsensitiveOption);
    // One scan tells which keywords occur; it is repeated only after the text has changed.
    const auto& claves = kClavesReglas;
    unsigned hay = ClavesEn(t, claves);
    auto aplica = [&](int k, const QRegularExpression& re, const QString& por) {
        if (!(hay & (1u << k))) return;
        const qsizetype antes = t.size();
        const QString previo = t;
        t.replace(re, por);
        if (t.size() != antes || t != previo) hay = ClavesEn(t, claves);
    };
    aplica(0, nolock, QString());
    aplica(1, getdate, QStringLiteral("datetime('now','localtime')"));
    aplica(2, isnull, QStringLiteral("IFNULL("));
    aplica(3, len, QStringLiteral("LENGTH("));
    return t;
}

bool TrasComparacion(const QString& hecho) {
    int k = hecho.size() - 1;
    while (k >= 0 && hecho[k].isSpace()) --k;
    if (k < 0) return false;
    const QChar c = hecho[k];
    return c == QLatin1Char('=') || c == QLatin1Char('<') || c == QLatin1Char('>');
}

// Whether the pass below would change `sql` at all: a keyword of the rules outside literals and
// comments, or a text literal right after a comparison.
bool HayCambios(const QString& sql, const QString& mascara) {
    if (ClavesEn(mascara, kClavesReglas) != 0) return true;
    const int n = sql.size();
    for (int i = 0; i < n; ++i) {
        if (mascara[i] != kLiteral || (i > 0 && mascara[i - 1] == kLiteral) || sql[i] != QLatin1Char('\'')) continue;
        int k = i - 1;
        while (k >= 0 && sql[k].isSpace()) --k;
        if (k >= 0 && (sql[k] == QLatin1Char('=') || sql[k] == QLatin1Char('<') || sql[k] == QLatin1Char('>')))
            return true;
    }
    return false;
}

// The same question asked of the text as written, literals and comments included: what holds
// none of the keywords anywhere, nor any quote after a comparison, is left as it is without a
// marked copy. Most statements a script runs are such.
bool PuedeCambiar(const QString& sql) {
    static const QLatin1StringView claves[] = {QLatin1StringView("top"), QLatin1StringView("nolock"),
                                               QLatin1StringView("getdate"), QLatin1StringView("isnull"),
                                               QLatin1StringView("len")};
    if (ClavesEn(sql, claves) != 0) return true;
    const char16_t* p = reinterpret_cast<const char16_t*>(sql.utf16());
    for (qsizetype i = sql.indexOf(u'\''); i >= 0; i = sql.indexOf(u'\'', i + 1)) {
        qsizetype k = i - 1;
        while (k >= 0 && QChar(p[k]).isSpace()) --k;
        if (k >= 0 && (p[k] == u'=' || p[k] == u'<' || p[k] == u'>')) return true;
    }
    return false;
}

}  // namespace

QString DialectoSqlite(const QString& entrada) {
    if (!PuedeCambiar(entrada)) return entrada;
    QString sql = entrada;
    QString mascara = MascaraSql(sql);
    TopALimit(sql, mascara);
    // Most statements need nothing more: they are not taken apart and put back together.
    if (!HayCambios(sql, mascara)) return sql;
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

QList<TramoLote> TramosLote(const QString& sql) {
    const qsizetype n = sql.size();
    const QStringView texto(sql);
    QList<TramoLote> tramos;
    qsizetype desde = 0;
    bool trigger = false;
    auto corta = [&](qsizetype hasta) {
        if (!texto.mid(desde, hasta - desde).trimmed().isEmpty()) tramos.append({desde, hasta - desde});
        desde = hasta + 1;
    };
    // Only the text between literals and comments ends a statement; the batch is walked without a
    // marked copy of it, which for a large script would be as large again.
    auto codigo = [&](qsizetype a, qsizetype b) {
        const QStringView t = texto.mid(a, b - a);
        if (!trigger) trigger = TieneClave(t, QLatin1StringView("trigger"));
        for (qsizetype k = t.indexOf(u';'); k >= 0; k = t.indexOf(u';', k + 1)) corta(a + k);
    };
    qsizetype ultimo = 0;
    RecorreSql(texto, [&](qsizetype a, qsizetype b, char16_t) {
        codigo(ultimo, a);
        ultimo = b;
    });
    codigo(ultimo, n);
    corta(n);
    if (trigger) {
        // Comments stand for blanks between the words, and any number of TEMP may stand before
        // TRIGGER, as SQLite reads them. Possessive: however many there are, the match keeps no
        // way back through them, which would run out of the matcher's stack.
        static const QRegularExpression disparador(
            QStringLiteral(R"(\bCREATE(?:%1TEMP(?:ORARY)?)*+%1TRIGGER\b)")
                .arg(QStringLiteral(R"([\s\x{%1}]++)").arg(int(kMarcaComentario), 0, 16)),
            QRegularExpression::CaseInsensitiveOption);
        if (disparador.match(MascaraSql(sql)).hasMatch()) tramos.clear();  // its body holds ";"
    }
    if (tramos.isEmpty()) tramos.append({0, n});
    return tramos;
}

QStringList DivideLote(const QString& sql) {
    QStringList piezas;
    for (const TramoLote& t : TramosLote(sql)) piezas << sql.mid(t.desde, t.largo);
    return piezas;
}

}  // namespace ado
