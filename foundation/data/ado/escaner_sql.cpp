// The scanner of SQL text shared by the data layer's rewriting and the lookup's filters.
#include "foundation/data/ado/escaner_sql.h"

#include <QList>
#include <algorithm>
#include <array>

namespace ado {

namespace {

// ASCII characters that may open a literal, a name or a comment.
constexpr std::array<bool, 128> kAbren = [] {
    std::array<bool, 128> t{};
    for (char c : {'-', '/', '\'', '"', '[', '`'}) t[static_cast<unsigned char>(c)] = true;
    return t;
}();

// A character that continues a word: a keyword next to one is part of a longer name.
bool EsDePalabra(char16_t c) {
    if (c < 128)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
               c == '@' || c == '#';
    return QChar(c).isLetterOrNumber();
}

bool EsBlanco(char16_t c) { return c == kMarcaComentario || QChar(c).isSpace(); }

}  // namespace

AbiertoSql RecorreSql(QStringView sql, qxp::function_ref<void(qsizetype, qsizetype, char16_t)> marca) {
    AbiertoSql abierto = AbiertoSql::Nada;
    const qsizetype n = sql.size();
    const auto* s = sql.utf16();
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = s[i];
        // Most characters open nothing.
        if (c >= 128 || !kAbren[c]) {
            ++i;
            continue;
        }
        const char16_t sig = i + 1 < n ? s[i + 1] : u'\0';
        if ((c == u'-' && sig == u'-') || (c == u'/' && sig == u'*')) {
            // A quote in a comment opens no literal.
            qsizetype fin;
            if (c == u'-') {
                fin = sql.indexOf(u'\n', i);
                if (fin < 0) {
                    fin = n;  // the line end stays
                    abierto = AbiertoSql::ComentarioLinea;
                }
            } else {
                fin = sql.indexOf(QLatin1String("*/"), i + 2);
                if (fin < 0) {
                    fin = n;
                    abierto = AbiertoSql::ComentarioBloque;
                } else {
                    fin += 2;
                }
            }
            marca(i, fin, kMarcaComentario);
            i = fin;
            continue;
        }
        const char16_t cierre = c == u'[' ? u']' : c == u'\'' || c == u'"' || c == u'`' ? c : u'\0';
        if (!cierre) {
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        for (;;) {
            if (j >= n) break;
            if (s[j] == cierre) {
                // Doubled, it stands for itself: '', "" and `` everywhere, ]] in SQL Server's names
                // (a lone ] is no token in SQLite, so no statement it runs reads that otherwise).
                if (j + 1 < n && s[j + 1] == cierre) {
                    j += 2;
                    continue;
                }
                break;
            }
            ++j;
        }
        if (j >= n) abierto = AbiertoSql::Literal;
        const qsizetype fin = std::min(j, n - 1);
        marca(i, fin + 1, kMarcaLiteral);
        i = fin + 1;
    }
    return abierto;
}

QString MascaraSql(const QString& sql, AbiertoSql* abierto) {
    QString m = sql;
    char16_t* o = nullptr;  // m's characters, once it differs from sql
    const AbiertoSql a = RecorreSql(sql, [&](qsizetype desde, qsizetype hasta, char16_t c) {
        if (!o) o = reinterpret_cast<char16_t*>(m.data());
        std::fill(o + desde, o + hasta, c);
    });
    if (abierto) *abierto = a;
    return m;
}

bool FormaAmbiguaSql(QStringView sql) {
    const qsizetype n = sql.size();
    const auto* s = sql.utf16();
    // A character that may begin a name, and one that may go on with a word.
    const auto abreNombre = [](char16_t c) {
        return c < 128 ? (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' : QChar(c).isLetter();
    };
    const auto sigue = [&](char16_t c) { return abreNombre(c) || (c >= '0' && c <= '9') || c == '$'; };
    bool ambigua = false;
    qsizetype inicioPalabra = -1;  // where the word being read outside began
    // Text outside literals, names and comments: a $ that begins a PostgreSQL quote, $$ or
    // $tag$, where no name goes on ("a$$b" is one name, "$1" a parameter).
    const auto afuera = [&](qsizetype desde, qsizetype hasta) {
        inicioPalabra = -1;
        for (qsizetype i = desde; i < hasta && !ambigua; ++i) {
            if (!sigue(s[i])) {
                inicioPalabra = -1;
                continue;
            }
            if (inicioPalabra < 0) inicioPalabra = i;
            if (s[i] != u'$' || abreNombre(s[inicioPalabra])) continue;
            // A tag begins with a letter, "_" or any character beyond ASCII, as PostgreSQL reads it.
            const auto abreEtiqueta = [&](char16_t c) { return c >= 128 || abreNombre(c); };
            qsizetype j = i + 1;
            if (j < n && abreEtiqueta(s[j]))
                while (j < n && (abreEtiqueta(s[j]) || (s[j] >= '0' && s[j] <= '9'))) ++j;
            ambigua = j < n && s[j] == u'$';
        }
    };
    qsizetype desdeAfuera = 0;
    RecorreSql(sql, [&](qsizetype desde, qsizetype hasta, char16_t marca) {
        if (ambigua) return;
        afuera(desdeAfuera, desde);
        desdeAfuera = hasta;
        if (ambigua) return;
        if (marca == kMarcaComentario) {
            if (s[desde] == u'-') {
                // PostgreSQL ends a line comment at a CR too; one just before the line's end is harmless.
                const qsizetype cr = sql.sliced(desde, hasta - desde).indexOf(u'\r');
                ambigua = cr >= 0 && desde + cr + 1 < hasta;
                return;
            }
            // A "/*" whose "/" comes before the comment's closing "*/" ("/*/" included).
            const bool cerrado = hasta - desde >= 4 && s[hasta - 2] == u'*' && s[hasta - 1] == u'/';
            const qsizetype fin = cerrado ? hasta - 1 : hasta;
            ambigua = sql.sliced(desde + 2, fin - desde - 2).contains(QLatin1String("/*"));
            return;
        }
        // E'…' reads backslashes as escapes, Oracle's q'[…]' and nq'[…]' end at their own bracket;
        // the same letters at the end of a longer name open neither.
        if (s[desde] != u'\'' || inicioPalabra < 0) return;
        const QStringView palabra = sql.sliced(inicioPalabra, desde - inicioPalabra);
        const auto es = [&](const char* p) { return palabra.compare(QLatin1String(p), Qt::CaseInsensitive) == 0; };
        const bool finE = palabra.back() == u'E' || palabra.back() == u'e';
        ambigua = es("e") || es("q") || es("nq") || (finE && !abreNombre(palabra.front().unicode()));
    });
    if (!ambigua) afuera(desdeAfuera, n);
    return ambigua;
}

qsizetype BuscaClaveSql(const QString& sql, QStringView clave, bool nivelCero) {
    const QList<QStringView> palabras = clave.split(u' ', Qt::SkipEmptyParts);
    if (palabras.isEmpty()) return -1;
    const QString m = MascaraSql(sql);
    const qsizetype n = m.size();
    const auto* s = reinterpret_cast<const char16_t*>(m.utf16());
    int profundidad = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c == u'(') ++profundidad;
        if (c == u')' && profundidad > 0) --profundidad;
        if (nivelCero && profundidad > 0) continue;
        if (i > 0 && EsDePalabra(s[i - 1])) continue;
        qsizetype k = i;
        bool coincide = true;
        for (qsizetype p = 0; coincide && p < palabras.size(); ++p) {
            if (p > 0) {
                const qsizetype antes = k;
                while (k < n && EsBlanco(s[k])) ++k;
                if (k == antes) coincide = false;
            }
            const QStringView w = palabras[p];
            if (!coincide || QStringView(m).mid(k, w.size()).compare(w, Qt::CaseInsensitive) != 0) {
                coincide = false;
                break;
            }
            k += w.size();
            if (k < n && EsDePalabra(s[k])) coincide = false;
        }
        if (coincide) return i;
    }
    return -1;
}

}  // namespace ado
