#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <limits>

#include "foundation/data/ado/odbc.h"

TEST(DialectoSqlite, FormasDelServidor) {
    struct Caso {
        const char* entrada;
        const char* salida;
    };
    const Caso casos[] = {
        {"SELECT TOP 1 * FROM T with(nolock)  WHERE A = 1", "SELECT * FROM T   WHERE A = 1 LIMIT 1"},
        {"select distinct top 10 A from T WITH (NOLOCK) order by A", "select distinct A from T  order by A LIMIT 10"},
        {"SELECT A FROM T WHERE B IN (SELECT TOP 2 B FROM U) ",
         "SELECT A FROM T WHERE B IN (SELECT B FROM U LIMIT 2) "},
        {"SELECT TOP 5 A FROM T;", "SELECT A FROM T LIMIT 5;"},
        // several ending at the same place: the last SELECT's LIMIT first, all before a comment
        {"SELECT TOP 1 A FROM T UNION SELECT TOP 2 A FROM U", "SELECT A FROM T UNION SELECT A FROM U LIMIT 2 LIMIT 1"},
        {"SELECT TOP 1 A FROM T UNION SELECT TOP 2 A FROM U -- both",
         "SELECT A FROM T UNION SELECT A FROM U LIMIT 2 LIMIT 1 -- both"},
        {"SELECT GETDATE() AS F", "SELECT datetime('now','localtime') AS F"},
        {"SELECT ISNULL(A,0), LEN (B), MYLEN(C) FROM T", "SELECT IFNULL(A,0), LENGTH(B), MYLEN(C) FROM T"},
        {"SELECT * FROM T WHERE A = 'x'", "SELECT * FROM T WHERE A = 'x' COLLATE NOCASE"},
        // each form alone in its statement is still rewritten
        {"SELECT LEN(B) FROM T", "SELECT LENGTH(B) FROM T"},
        {"SELECT isnull (B, 1) FROM T", "SELECT IFNULL(B, 1) FROM T"},
        {"SELECT A FROM T WITH (NOLOCK)", "SELECT A FROM T "},
        {"SELECT A FROM T WHERE B <'x' OR C>\t'y'",
         "SELECT A FROM T WHERE B <'x' COLLATE NOCASE OR C>\t'y' COLLATE NOCASE"},
        {"SELECT * FROM T WHERE A <>'it''s TOP 5' AND B='GETDATE()'",
         "SELECT * FROM T WHERE A <>'it''s TOP 5' COLLATE NOCASE AND B='GETDATE()' COLLATE NOCASE"},
        {"INSERT INTO T VALUES ('with(nolock)', 'LEN(')", "INSERT INTO T VALUES ('with(nolock)', 'LEN(')"},
        {"SELECT [TOP 5 x] FROM [with(nolock)]", "SELECT [TOP 5 x] FROM [with(nolock)]"},
        {"SELECT STOCK_TOP FROM DESKTOP", "SELECT STOCK_TOP FROM DESKTOP"},
        // a quote in a comment opens no literal; the comment itself is kept as written
        {"SELECT TOP 2 A FROM T -- don't\nWHERE ISNULL(B, 0) = 1 /* it's LEN( */",
         "SELECT A FROM T -- don't\nWHERE IFNULL(B, 0) = 1 LIMIT 2 /* it's LEN( */"},
        {"SELECT TOP 1 A FROM T -- the last one", "SELECT A FROM T LIMIT 1 -- the last one"},
        // a letter outside ASCII whose other case is ASCII (the Kelvin sign) spells the keyword
        {"SELECT A FROM T with(noloc\u212A) WHERE C = 1", "SELECT A FROM T  WHERE C = 1"},
        {"SELECT A FROM T WHERE B = 'Art\u00EDculo'", "SELECT A FROM T WHERE B = 'Art\u00EDculo' COLLATE NOCASE"},
    };
    for (const Caso& c : casos) EXPECT_EQ(ado::DialectoSqlite(c.entrada), QString(c.salida)) << c.entrada;
}

TEST(DialectoSqlite, LoteDivididoFueraDeLiterales) {
    EXPECT_EQ(ado::DivideLote("INSERT INTO T VALUES ('a;b'); UPDATE T SET A = 1;\n"),
              QStringList({"INSERT INTO T VALUES ('a;b')", " UPDATE T SET A = 1"}));
    EXPECT_EQ(ado::DivideLote("SELECT 1"), QStringList({"SELECT 1"}));
    EXPECT_EQ(ado::DivideLote("UPDATE T SET A = 1; -- it's done; really\nUPDATE T SET B = 2"),
              QStringList({"UPDATE T SET A = 1", " -- it's done; really\nUPDATE T SET B = 2"}));
    const QString disparador = "CREATE TRIGGER X AFTER INSERT ON T BEGIN UPDATE U SET N = 1; END;";
    EXPECT_EQ(ado::DivideLote(disparador), QStringList({disparador}));
}

// A trigger's body holds ";": the batch that creates one is never cut there, however SQLite's
// words are written (comments read as blanks between them, as SQLite reads them).
TEST(DialectoSqlite, LoteConDisparadorEntero) {
    const char* lotes[] = {
        "CREATE /* c */ TRIGGER tr AFTER INSERT ON t BEGIN DELETE FROM u; END;",
        "CREATE/**/TRIGGER tr AFTER INSERT ON t BEGIN DELETE FROM u; END;",
        "CREATE -- c\nTEMP /* c */ TRIGGER tr AFTER INSERT ON t BEGIN DELETE FROM u; END;",
        "create temporary/* c */trigger tr AFTER INSERT ON t BEGIN DELETE FROM u; END;",
        "CREATE TEMP TRIGGER tr AFTER INSERT ON t BEGIN DELETE FROM u; END;",
        // SQLite reads any number of TEMP before TRIGGER as a trigger (one that fails): its body
        // never runs as statements of their own
        "CREATE TEMP TEMPORARY /* c */ TEMP TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; DELETE FROM u; END;",
        // a literal in the body, then more statements after it
        "CREATE TRIGGER tr AFTER INSERT ON t BEGIN INSERT INTO u VALUES ('a;b'); DELETE FROM v; UPDATE w SET "
        "n = 1; END;",
        "INSERT INTO t VALUES ('x'); CREATE TRIGGER tr AFTER INSERT ON t BEGIN INSERT INTO u VALUES ('y'); "
        "DELETE FROM v; END; INSERT INTO t VALUES ('z');",
    };
    for (const char* l : lotes) {
        SCOPED_TRACE(l);
        const QString lote = QString::fromUtf8(l);
        EXPECT_EQ(ado::DivideLote(lote), QStringList({lote}));
    }
    // However many words stand before TRIGGER.
    const QString largo = QStringLiteral("CREATE") + QStringLiteral(" TEMP /* c */").repeated(100000) +
                          QStringLiteral(" TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; DELETE FROM u; END;");
    EXPECT_EQ(ado::DivideLote(largo).size(), 1);
}

// The end of each SELECT TOP is found in one walk over the statement: four times as many in four
// times the text take about four times as long, not sixteen. The best of several interleaved
// rounds, after one that only brings the code and the memory in. The time is the thread's own
// processor time, which other programs on a busy machine do not lengthen (the time on the clock
// went past six times); the bound leaves room for the caches, which hold less of the larger text
// (up to 6x seen on a loaded machine), and stays well below the sixteen of a quadratic pass.
TEST(DialectoSqlite, MuchosTopEnTiempoLineal) {
    const qsizetype veces = 128 * 1024 / 13;
    const QString chico = QStringLiteral("select top 1 ").repeated(veces);
    const QString grande = QStringLiteral("select top 1 ").repeated(4 * veces);
    const auto tiempo = [](const QString& sql) {
        const auto ahora = [] {
            timespec t{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
            return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
        };
        const qint64 desde = ahora();
        const QString r = ado::DialectoSqlite(sql);
        const qint64 ns = ahora() - desde;
        EXPECT_EQ(r.count(QStringLiteral(" LIMIT 1")), sql.size() / 13);
        return ns;
    };
    qint64 mejorChico = std::numeric_limits<qint64>::max(), mejorGrande = mejorChico, total = 0;
    // A slow pass ends the rounds early instead of running for minutes.
    for (int vuelta = 0; vuelta <= 7 && total < 3'000'000'000; ++vuelta) {
        const qint64 c = tiempo(chico), g = tiempo(grande);
        if (vuelta == 0) continue;
        total += c + g;
        mejorChico = std::min(mejorChico, c);
        mejorGrande = std::min(mejorGrande, g);
    }
    EXPECT_LE(mejorGrande, 10 * mejorChico) << mejorChico / 1000 << " us, " << mejorGrande / 1000 << " us";
}
