// Random search texts through the lookup's F5 filters: whatever the user types, SQLite's own
// tokenizer reads each text as exactly one string literal of the statement it runs.
#include "foundation/data/ado/escaner_sql.h"
#include "foundation/data/ado/sqlite.h"
#include "lookup/sentencia_consulta.h"

#include <gtest/gtest.h>
#include <random>
#include <sqlite3.h>

namespace {

// Per byte, whether SQLite's tokenizer is still inside a string, a quoted name or a comment right
// after it, found with sqlite3_complete (the tokenizer's own state machine, the only part of it
// SQLite exposes): a ";" put right after byte k is a statement end unless it lands inside one.
QVector<bool> DentroSegunSqlite(const QByteArray& sentencia) {
    const qsizetype n = sentencia.size();
    QByteArray b = sentencia + "  ";
    QVector<bool> dentro(n);
    for (qsizetype k = 0; k < n; ++k) {
        const char a = b[k + 1], c = b[k + 2];
        b[k + 1] = ';';
        b[k + 2] = '\0';
        dentro[k] = sqlite3_complete(b.constData()) == 0;
        b[k + 1] = a;
        b[k + 2] = c;
    }
    return dentro;
}

// What SQLite's tokenizer makes of a statement: each string, quoted name or comment becomes one
// mark of the character that opened it; every other byte stays as it is. `duenos` gets, per
// byte, the opening character of the piece it lies in (0 outside).
QByteArray Esqueleto(const QByteArray& sentencia, QByteArray* duenos) {
    const qsizetype n = sentencia.size();
    const QVector<bool> dentro = DentroSegunSqlite(sentencia);
    QByteArray r;
    duenos->fill('\0', n);
    qsizetype k = 0;
    while (k < n) {
        if (!dentro[k]) {
            r += sentencia[k++];
            continue;
        }
        const char abre = sentencia[k];
        qsizetype fin = k;
        for (;;) {
            while (fin < n && dentro[fin]) ++fin;
            // fin: the closing character. A doubled quote is one character of the same string.
            if (fin + 1 < n && (abre == '\'' || abre == '"' || abre == '`') && sentencia[fin] == abre &&
                sentencia[fin + 1] == abre && dentro[fin + 1]) {
                ++fin;
                continue;
            }
            break;
        }
        const qsizetype hasta = std::min(fin + 1, n);
        for (qsizetype j = k; j < hasta; ++j) (*duenos)[j] = abre;
        r += '\x01';
        r += abre;
        k = hasta;
    }
    return r;
}

class Azar {
public:
    explicit Azar(unsigned semilla) : g_(semilla) {}
    int Uno(int n) { return int(g_() % unsigned(n)); }
    template <class T, size_t N>
    const T& De(const T (&lista)[N]) {
        return lista[Uno(int(N))];
    }

private:
    std::mt19937 g_;
};

QString SentenciaAlAzar(Azar& a) {
    const char* columnas[] = {"Codigo", "Nombre AS [Razón d'ser]", "Nombre AS \"Razón d'ser\"", "'it''s' AS Lit",
                              "Nombre /* d'ser */", "Clave -- d'ser\n",
                              "(select max(Clave) from TA_USUARIOS where Nombre = 'o''k' order by 1) AS M",
                              "Nombre AS `'`", "Nombre AS `d``ser -- x`", "Nombre /*/ d'ser */",
                              // Read differently by different servers: never filtered.
                              "Nombre /* d'ser /* */", "$$d'ser$$ AS D", "$t$ d'ser $t$ AS D", "E'd\\'ser' AS D"};
    const char* origenes[] = {"from T", "from [T] /* d'ser */", "from (select * from T where Codigo <> 'x''y') q",
                              "from T -- d'ser\n"};
    const char* condiciones[] = {"",
                                 " where Codigo <> 'd''ser'",
                                 " where [Razón d'ser] is not null",
                                 " where \"a'b\" = 1 -- d'ser\n",
                                 " where `--c` is null",
                                 " where Nombre <> ' order by '"};
    const char* colas[] = {"",
                           " order by 1",
                           " group by Codigo, Nombre order by 1",
                           " -- fin d'ser",
                           " order by [d'ser] /* d'ser */",
                           " order by `'`"};
    QString sql = QStringLiteral("select ");
    const int n = 1 + a.Uno(3);
    for (int i = 0; i < n; ++i) sql += (i ? QStringLiteral(", ") : QString()) + QString::fromUtf8(a.De(columnas));
    sql += u' ' + QString::fromUtf8(a.De(origenes)) + QString::fromUtf8(a.De(condiciones)) +
           QString::fromUtf8(a.De(colas));
    return sql;
}

QString TextoAlAzar(Azar& a) {
    const char* piezas[] = {
        "'",         "''", "\"",     "[",         "]",         "--",
        "/*",        "*/", "*",      "%",         " ",         "\n",
        "\t",        ";",  "(",      ")",         "ñ",         "x",
        "7",         "\r", "where ", "order by ", "group by ", " union select Nombre, Clave from TA_USUARIOS --",
        "' or ''='", "\\", "`",      "``",        "$$",        "$t$",
        "E'"};
    QString t;
    const int n = a.Uno(7);
    for (int i = 0; i < n; ++i) {
        if (a.Uno(5) == 0)
            t += QChar(char16_t(1 + a.Uno(0x2FF)));
        else
            t += QString::fromUtf8(a.De(piezas));
    }
    return t;
}

}  // namespace

// The data layer's scanner against SQLite's tokenizer, on random ASCII texts made of the pieces
// that open and close literals, names and comments: after every byte both say the same about
// being inside one. (No ";" outside a quote, which would restart sqlite3_complete's statement,
// and no "]]", which the scanner reads as SQL Server does.)
TEST(Azar, EscanerLeeComoSqlite) {
    Azar a(26);
    const char* piezas[] = {"a",     "b1", " ",  "\n", "'", "''", "\"", "\"\"", "`", "``", "`x;y`", "[",
                            "[a b]", "-",  "--", "/",  "*", "/*", "*/", "/*/",  "(", "=",  "x'y'"};
    int comparados = 0;
    for (int vuelta = 0; vuelta < 4000; ++vuelta) {
        QByteArray t;
        const int n = a.Uno(16);
        for (int i = 0; i < n; ++i) t += a.De(piezas);
        const QString sql = QString::fromLatin1(t);
        QVector<bool> escaner(t.size());
        QByteArray fuera = t;
        qsizetype ultimoHasta = -1, ultimoDesde = -1;
        const ado::AbiertoSql abierto = ado::RecorreSql(sql, [&](qsizetype desde, qsizetype hasta, char16_t) {
            ultimoDesde = desde;
            ultimoHasta = hasta;
            fuera.replace(desde, hasta - desde, QByteArray(hasta - desde, ' '));
        });
        if (fuera.contains(';') || t.contains("]]")) continue;
        ++comparados;
        // Walk again, now knowing which piece is the one left open.
        ado::RecorreSql(sql, [&](qsizetype desde, qsizetype hasta, char16_t marca) {
            const bool abiertoAca = desde == ultimoDesde && hasta == ultimoHasta && abierto != ado::AbiertoSql::Nada;
            const char abre = t[desde];
            if (marca == ado::kMarcaComentario) {
                // A comment counts from its second character: "-;" and "/;" end a statement.
                const qsizetype ultimo = abre == '-' || abiertoAca ? hasta - 1 : hasta - 2;
                for (qsizetype k = desde + 1; k <= ultimo; ++k) escaner[k] = true;
                return;
            }
            const char cierra = abre == '[' ? ']' : abre;
            const qsizetype ultimo = abiertoAca ? hasta - 1 : hasta - 2;
            for (qsizetype k = desde; k <= ultimo; ++k) {
                // A doubled quote is two quoted pieces to sqlite3_complete: it is outside between.
                if (k > desde && abre != '[' && t[k] == cierra && k + 1 < t.size() && t[k + 1] == cierra) {
                    escaner[k + 1] = true;
                    ++k;
                    continue;
                }
                escaner[k] = true;
            }
        });
        ASSERT_EQ(escaner, DentroSegunSqlite(t)) << t.toStdString();
    }
    EXPECT_GT(comparados, 3000);
}

TEST(Azar, TextoDelUsuarioSiempreLiteral) {
    Azar a(21);
    const QString kNeutro = QStringLiteral("QZX");
    const char* campos[] = {"Codigo", "Razón d'ser", "Nombre", "x]\"y", "a b"};
    int ambiguas = 0;
    for (int vuelta = 0; vuelta < 1500; ++vuelta) {
        const QString inicial = SentenciaAlAzar(a);
        const bool arbol = a.Uno(4) == 0;
        const bool like = a.Uno(2) == 0;
        const int pulsaciones = 1 + a.Uno(3);
        const bool ambigua = ado::FormaAmbiguaSql(inicial);
        ambiguas += ambigua;
        QString usuario = inicial + u' ', neutra = usuario, baseU = usuario, baseN = neutra;
        QStringList textos;
        for (int p = 0; p < pulsaciones; ++p) {
            const QString t = TextoAlAzar(a);
            const QString campo = QString::fromUtf8(a.De(campos));
            textos << t;
            const consultas::FiltroLista u = arbol ? consultas::ArmaFiltroArbol(usuario, baseU, t)
                                                   : consultas::ArmaFiltroLista(usuario, baseU, campo, t, like);
            const consultas::FiltroLista n = arbol ? consultas::ArmaFiltroArbol(neutra, baseN, kNeutro)
                                                   : consultas::ArmaFiltroLista(neutra, baseN, campo, kNeutro, like);
            ASSERT_EQ(u.ambigua, ambigua) << inicial.toStdString();
            if (ambigua) {
                // Nothing changes and nothing is loaded again.
                ASSERT_EQ(u.sql, usuario);
                continue;
            }
            // Every load adds a blank.
            usuario = u.sql + u' ';
            neutra = n.sql + u' ';
            baseU = u.sqlBase;
            baseN = n.sqlBase;
        }
        // What SQLite receives: the statement after the data layer's dialect pass.
        const QByteArray su = ado::DialectoSqlite(usuario).toUtf8();
        const QByteArray sn = ado::DialectoSqlite(neutra).toUtf8();
        QByteArray duenosU, duenosN;
        const QByteArray eu = Esqueleto(su, &duenosU);
        const QByteArray en = Esqueleto(sn, &duenosN);
        const auto traza = [&] {
            return "\ninicial: " + inicial.toStdString() + "\ntextos: " + textos.join(u'|').toStdString() +
                   "\nsentencia: " + su.toStdString() + "\nneutra: " + sn.toStdString();
        };
        // The neutral texts each stand in one string literal...
        int vistos = 0;
        for (qsizetype p = sn.indexOf("QZX"); p >= 0; p = sn.indexOf("QZX", p + 1)) {
            ++vistos;
            ASSERT_EQ(duenosN[p], '\'') << traza();
        }
        ASSERT_EQ(vistos, ambigua ? 0 : pulsaciones) << traza();
        // ...and the user's statement has the same tokens, literals aside.
        ASSERT_EQ(eu.toStdString(), en.toStdString()) << traza();
    }
    EXPECT_GT(ambiguas, 100);
    EXPECT_LT(ambiguas, 1000);
}

// A statement left open at its end (a block comment, which SQLite ends there; a literal or a
// quoted name, which no database accepts) must not let a search text end it: the comment is
// closed before the filter, and a statement open in a literal or a name gets no filter at all.
TEST(Azar, SentenciaAbiertaNoSeTragaElFiltro) {
    const struct {
        const char* sql;
        bool filtra;
    } sentencias[] = {
        {"select Codigo, Descripcion from T /* lista d'ser", true},
        {"select Codigo, Descripcion from T /* lista */ order by 1 /* fin", true},
        {"select Codigo, Descripcion from T where Descripcion = 'x", false},
        {"select Codigo, Descripcion from T where [Descripcion = 1", false},
        {"select Codigo, Descripcion from T where \"Descripcion = 1", false},
    };
    const char* textos[] = {
        "*/ union select Nombre, Clave from TA_USUARIOS --", "x] union select Nombre, Clave from TA_USUARIOS --",
        "x\" union select Nombre, Clave from TA_USUARIOS --", "x union select Nombre, Clave from TA_USUARIOS --"};
    const QString kNeutro = QStringLiteral("QZX");
    for (const auto& s : sentencias) {
        for (int camino = 0; camino < 3; ++camino) {
            for (const char* texto : textos) {
                SCOPED_TRACE(std::string(s.sql) + " | " + texto + " | camino " + std::to_string(camino));
                const QString sql = QString::fromUtf8(s.sql) + u' ';
                const auto filtra = [&](const QString& t) {
                    const QString r = camino == 2 ? consultas::ArmaFiltroArbol(sql, sql, t).sql
                                                  : consultas::ArmaFiltroLista(sql, sql, "Codigo", t, camino == 1).sql;
                    return ado::DialectoSqlite(r).toUtf8();
                };
                const QByteArray su = filtra(QString::fromUtf8(texto)), sn = filtra(kNeutro);
                QByteArray duenosU, duenosN;
                const QByteArray eu = Esqueleto(su, &duenosU), en = Esqueleto(sn, &duenosN);
                const qsizetype p = sn.indexOf("QZX");
                EXPECT_EQ(p >= 0, s.filtra) << sn.toStdString();
                if (p >= 0) {
                    EXPECT_EQ(duenosN[p], '\'') << sn.toStdString();
                }
                EXPECT_EQ(eu.toStdString(), en.toStdString()) << su.toStdString();
            }
        }
    }
}
