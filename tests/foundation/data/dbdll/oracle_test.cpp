/*
 * Tests the SQL Server to Oracle rewriting in ReescribeOracle, the provider check
 * EsConexionOracle, the script runner EjecutaScriptOracle and the statement filter
 * AnulaSentenciaNoOracle. Table tests fix exact outputs. The randomised tests join pattern
 * fragments and check only that the rewrite ends normally or with error 5 and that quoted literals
 * survive. Very long single-pattern inputs check that the rewrite finishes. Grabador stands in for
 * the connection: it records each call so the tests can compare the sequence, and it reports 2
 * rows per executed piece.
 */
#include "foundation/data/oracle.h"
#include "tests/support/apoyo.h"

#include <QRegularExpression>
#include <QStringList>
#include <limits>
#include <random>
#include <gtest/gtest.h>

using plataforma::ErrorApp;

namespace {

// One table row: a statement and its exact expected rewrite.
struct Caso {
    const char* entrada;
    const char* salida;  // nullptr: error 5
};

// One row per rule, the chain, and the statements whose literals or names must survive.
const Caso kCasos[] = {
    // Row limit: plain form without ORDER/GROUP; wrapped when the order decides the rows.
    {"SELECT TOP 5 CODIGO FROM MA_CUENTAS", "SELECT  CODIGO FROM MA_CUENTAS  WHERE ROWNUM <= 5  "},
    {"SELECT TOP 5 CODIGO FROM MA_CUENTAS ORDER BY CODIGO",
     "SELECT * FROM (SELECT CODIGO FROM MA_CUENTAS ORDER BY CODIGO) WHERE ROWNUM <= 5"},
    {"SELECT TOP 10 A, B FROM T WHERE A > 1 ORDER BY B",
     "SELECT * FROM (SELECT A, B FROM T WHERE A > 1 ORDER BY B) WHERE ROWNUM <= 10"},
    {"SELECT DISTINCT TOP 3 IDFAMILIA, COUNT(*) FROM T WHERE X = 1 GROUP BY IDFAMILIA ORDER BY 2",
     "SELECT * FROM (SELECT DISTINCT IDFAMILIA, COUNT(*) FROM T WHERE X = 1 GROUP BY IDFAMILIA ORDER BY 2) WHERE "
     "ROWNUM <= 3"},
    // An OR would bind the row limit to its last branch only: wrapped as well.
    {"SELECT TOP 5 A FROM T WHERE B = 1 OR C = 2",
     "SELECT * FROM (SELECT A FROM T WHERE B = 1 OR C = 2) WHERE ROWNUM <= 5"},
    {"INSERT INTO X SELECT TOP 3 A FROM T GROUP BY A",
     "INSERT INTO X SELECT  A FROM T    WHERE ROWNUM <= 3  GROUP BY A "},
    {"SELECT TOP 1 * FROM TA_USUARIOS with(nolock)  WHERE LTRIM(RTRIM(nombre)) ='PEPE' ",
     "SELECT  * FROM TA_USUARIOS   WHERE LTRIM(RTRIM(nombre)) ='PEPE'  AND ROWNUM <= 1  "},
    {"SELECT TOP 5", nullptr},
    {"INSERT INTO T (D) VALUES ('Laptop nueva')", "INSERT INTO T (D) VALUES ('Laptop nueva')"},
    {"SELECT * FROM STOCK_TOP WHERE X = 1", "SELECT * FROM STOCK_TOP WHERE X = 1"},
    {"SELECT A FROM T WITH (NOLOCK) WHERE B = 1", "SELECT A FROM T  WHERE B = 1"},
    // LEN needs a blank before it.
    {"SELECT LEN(A), X.LEN (B), LEN  (C), (LEN(D)) FROM T", "SELECT LENGTH(A), X.LEN (B), LENGTH(C), (LEN(D)) FROM T"},
    {"SELECT LEN    (A), LEN     (B) FROM T", "SELECT LENGTH(A), LEN     (B) FROM T"},  // up to four blanks
    // Brackets, but never inside a literal (configuration keys).
    {"SELECT [Nombre Completo] FROM [Mis Datos]", "SELECT \"Nombre Completo\" FROM \"Mis Datos\""},
    {"SELECT VALOR, VALORAUX FROM TA_CONFIGURACION WITH(NOLOCK)  WHERE CLAVE = '[FECHA HASTA]'",
     "SELECT VALOR, VALORAUX FROM TA_CONFIGURACION   WHERE CLAVE = '[FECHA HASTA]'"},
    // Dates: strict forms, times kept, already converted left alone, text untouched.
    {"SELECT * FROM T WHERE F >= '15/01/2024' AND G < '2024-01-31'",
     "SELECT * FROM T WHERE F >= TO_DATE('15/01/2024','DD/MM/YYYY') AND G < TO_DATE('31/01/2024','DD/MM/YYYY')"},
    {"SELECT * FROM T WHERE F = '15/01/2024' OR H = '15/01/2024'",
     "SELECT * FROM T WHERE F = TO_DATE('15/01/2024','DD/MM/YYYY') OR H = TO_DATE('15/01/2024','DD/MM/YYYY')"},
    {"SELECT * FROM T WHERE F = TO_DATE('15/01/2024','DD/MM/YYYY')",
     "SELECT * FROM T WHERE F = TO_DATE('15/01/2024','DD/MM/YYYY')"},
    {"SELECT * FROM T WHERE F <= '15/01/2024 23:59:59'",
     "SELECT * FROM T WHERE F <= TO_DATE('15/01/2024 23:59:59','DD/MM/YYYY HH24:MI:SS')"},
    {"UPDATE T SET D = '1/2', H = '12:30' WHERE X = '31/02/2024' AND Y = '5-3-2024'",
     "UPDATE T SET D = '1/2', H = '12:30' WHERE X = '31/02/2024' AND Y = TO_DATE('05/03/2024','DD/MM/YYYY')"},
    {"SELECT * FROM T WHERE D = 'abc'", "SELECT * FROM T WHERE D = 'abc'"},
    {"SELECT * FROM T WHERE D = 'abc", nullptr},
    // CHARINDEX(needle, haystack) is INSTR(haystack, needle).
    {"SELECT CHARINDEX('-', CODIGO) FROM T", "SELECT InStr(CODIGO, '-') FROM T"},
    {"SELECT CHARINDEX(',', SUBSTRING(A,1,5), 2) FROM T", "SELECT InStr(SUBSTR(A,1,5), ',', 2) FROM T"},
    // CONVERT and style 103 (only right inside TO_CHAR).
    {"SELECT CONVERT(NVARCHAR, FECHA, 103), CONVERT(INT, CODIGO) FROM T",
     "SELECT TO_CHAR( FECHA, 'DD/MM/YYYY'), TO_NUMBER( CODIGO) FROM T"},
    {"SELECT CONVERT(NVARCHAR(10), FECHA, 103), CONVERT(VARCHAR, X) FROM T",
     "SELECT CONVERT(NVARCHAR(10), FECHA, 103), CONVERT(VARCHAR, X) FROM T"},
    {"SELECT CONVERT(NVARCHAR, GETDATE(), 103) FROM T", "SELECT TO_CHAR( GETDATE(), 103) FROM T"},
    // Empty-text tests only after the first WHERE.
    {"UPDATE T SET A = '' WHERE B = '' AND C='' AND D <> ''",
     "UPDATE T SET A = '' WHERE B  IS NULL  AND C IS NULL  AND D <> ''"},
    {"SELECT SUBSTRING(A,1,2), ISNULL(B,0), ISNULL (C,0) FROM T",
     "SELECT SUBSTR(A,1,2), NVL(B,0), ISNULL (C,0) FROM T"},
    // Literals that look like every rule come out as written.
    {"INSERT INTO T (A, B) VALUES ('ISNULL(x) [y] SUBSTRING( CONVERT(INT, 103 top 5 O''Brien', 'CHARINDEX(a, b) LEN(')",
     "INSERT INTO T (A, B) VALUES ('ISNULL(x) [y] SUBSTRING( CONVERT(INT, 103 top 5 O''Brien', 'CHARINDEX(a, b) "
     "LEN(')"},
    // Style 103 only as an argument of its own; "=" with an empty text only as an equality.
    {"SELECT TO_CHAR(col103), TO_CHAR(x, 1030), TO_CHAR(y, 103.5), TO_CHAR(z, -103) FROM T",
     "SELECT TO_CHAR(col103), TO_CHAR(x, 1030), TO_CHAR(y, 103.5), TO_CHAR(z, -103) FROM T"},
    {"SELECT TO_CHAR(x,103 ), TO_CHAR(103), CONVERT(NVARCHAR, F, 103) FROM T",
     "SELECT TO_CHAR(x,'DD/MM/YYYY' ), TO_CHAR('DD/MM/YYYY'), TO_CHAR( F, 'DD/MM/YYYY') FROM T"},
    {"SELECT * FROM T WHERE b >= '' AND c <= '' AND d != '' AND e >='' AND f<='' AND g = '' AND h=''",
     "SELECT * FROM T WHERE b >= '' AND c <= '' AND d != '' AND e >='' AND f<='' AND g  IS NULL  AND h IS NULL "},
    // CHARINDEX as a whole word, nested calls too; an unclosed call only changes its name.
    {"SELECT mycharindex, charindex_2, CHARINDEXES FROM T", "SELECT mycharindex, charindex_2, CHARINDEXES FROM T"},
    {"SELECT CHARINDEX('a', CHARINDEX('b', C)) FROM T", "SELECT InStr(InStr(C, 'b'), 'a') FROM T"},
    {"SELECT CHARINDEX('x', CHARINDEX('y', CHARINDEX ('z', C), 2)) + charindex(D, E) FROM T",
     "SELECT InStr(InStr(InStr(C, 'z'), 'y', 2), 'x') + InStr(E, D) FROM T"},
    {"SELECT CHARINDEX('a', CHARINDEX(B, C) FROM T", "SELECT InStr('a', InStr(C, B) FROM T"},
    {"SELECT CHARINDEX(A) FROM T", "SELECT InStr(A) FROM T"},
    // The whole chain.
    {"SELECT TOP 1 * FROM T WHERE ISNULL(A,'')='' AND [F] = '2024-01-15' AND CONVERT(NVARCHAR, F, 103) = "
     "'15/01/2024' ORDER BY A",
     "SELECT * FROM (SELECT * FROM T WHERE NVL(A,'') IS NULL  AND \"F\" = TO_DATE('15/01/2024','DD/MM/YYYY') AND "
     "TO_CHAR( F, 'DD/MM/YYYY') = TO_DATE('15/01/2024','DD/MM/YYYY') ORDER BY A) WHERE ROWNUM <= 1"},
};

}  // namespace

// Rewrites each row. A null expected output means the rewrite must throw ErrorApp numbered 5, and
// returning normally counts as a failure.
TEST(Oracle, ReglasDeReescritura) {
    for (const Caso& c : kCasos) {
        const QString entrada = QString::fromUtf8(c.entrada);
        if (!c.salida) {
            try {
                ReescribeOracle(entrada);
                // Reached only when the rewrite did not throw.
                ADD_FAILURE() << "sin error: " << c.entrada;
            } catch (const ErrorApp& e) {
                EXPECT_EQ(e.numero(), 5) << c.entrada;
            }
            continue;
        }
        // Compares as std::string and names the input, so a mismatch shows which row failed.
        EXPECT_EQ(ReescribeOracle(entrada).toStdString(), std::string(c.salida)) << c.entrada;
    }
}

// Statements pieced together from the rules' own patterns: the rewriting ends normally or with
// error 5, and every quoted text that is not a date comes out as written.
TEST(Oracle, PiezasAlAzarSoloError5YLiteralesIntactos) {
    // Fragments of the patterns the rules look for, plus a lone quote and CRLF, so random joins
    // produce partial, overlapping and broken matches.
    const QStringList piezas = {"SELECT",
                                "TOP",
                                "5",
                                "*",
                                "FROM",
                                "T",
                                "WHERE",
                                "ORDER BY",
                                "GROUP BY",
                                "OR",
                                "AND",
                                "LEN(",
                                "LEN (",
                                "[A]",
                                "CHARINDEX(",
                                ",",
                                ")",
                                "(",
                                "CONVERT(NVARCHAR,",
                                "CONVERT(INT,",
                                "103",
                                "= ''",
                                "=''",
                                "SUBSTRING(",
                                "ISNULL(",
                                "with(nolock)",
                                "TO_DATE(",
                                "'15/01/2024'",
                                "top",
                                "\r\n",
                                "'"};
    // Each literal holds text that would trigger a rule if it stood outside quotes. The third also
    // holds doubled quotes.
    const QStringList literales = {"'[x] top 5 LEN(a)'", "'CHARINDEX(a, b), 103'", "'O''Brien = '''",
                                   "'SUBSTRING( ISNULL( CONVERT(INT,'", "' WHERE  ORDER BY x '"};
    // A fixed seed makes the 3000 statements the same on every run, so a failure can be
    // reproduced.
    std::mt19937 azar(20240115);
    for (int vuelta = 0; vuelta < 3000; ++vuelta) {
        QStringList partes;
        QStringList usados;
        // Each statement has between 3 and 16 parts.
        const int n = 3 + int(azar() % 14);
        for (int i = 0; i < n; ++i) {
            // About one part in five is a literal. usados keeps the ones used so they can be
            // looked for in the output.
            if (azar() % 5 == 0) {
                usados << literales[int(azar() % literales.size())];
                partes << usados.last();
            } else {
                partes << piezas[int(azar() % piezas.size())];
            }
        }
        const QString entrada = partes.join(u' ');
        try {
            const QString salida = ReescribeOracle(entrada);
            // A lone quote pairs with another piece's quotes: literals are then other texts.
            if (!partes.contains(QStringLiteral("'"))) {
                // Each literal used must appear unchanged somewhere in the output.
                for (const QString& l : usados) {
                    EXPECT_TRUE(salida.contains(l)) << entrada.toStdString();
                }
            }
        } catch (const ErrorApp& e) {
            // Any other error number fails the test.
            EXPECT_EQ(e.numero(), 5) << entrada.toStdString();
        }
    }
}

using pruebas::LiteralesSql;

// However many literals a statement holds, and whatever characters stand outside them, the
// rules never reach inside a literal and never take other text for one.
TEST(Oracle, LiteralesSinLimiteNiConfusion) {
    // The trap holds ISNULL, brackets, TOP and 103, which must all come out untouched because they
    // are inside quotes.
    const QString trampa = QStringLiteral("'ISNULL(a) [b] TOP 5 x 103'");
    QStringList muchos;
    // 7000 distinct literals, 'v0' to 'v6999', placed before the trap so it must still be
    // recognised after a very large number of literals.
    for (int i = 0; i < 7000; ++i) muchos << QStringLiteral("'v%1'").arg(i);
    const QString lista = muchos.join(QStringLiteral(", "));
    // U+E000 is the first private-use character. The cases below place it outside quotes to show
    // it is handled as ordinary text.
    const QString pua = QString(QChar(0xE000));
    // Input and exact expected output. Most expect no change. The third expects TOP removed, NVL
    // for ISNULL, and the row limit appended with AND because a WHERE is already present.
    const struct {
        QString entrada, salida;
    } casos[] = {
        {"INSERT INTO T VALUES (" + lista + ", " + trampa + ")",
         "INSERT INTO T VALUES (" + lista + ", " + trampa + ")"},
        {"SELECT A FROM T WHERE B IN (" + lista + ") AND C = " + trampa,
         "SELECT A FROM T WHERE B IN (" + lista + ") AND C = " + trampa},
        {"SELECT TOP 5 A FROM T WHERE B IN (" + lista + ") AND C = " + trampa + " AND ISNULL(D,0) = 1",
         "SELECT  A FROM T WHERE B IN (" + lista + ") AND C = " + trampa + " AND NVL(D,0) = 1  AND ROWNUM <= 5  "},
        // Private-use characters outside quotes are text like any other.
        {"SELECT * FROM T WHERE code = N" + pua + " OR x = 'ok'",
         "SELECT * FROM T WHERE code = N" + pua + " OR x = 'ok'"},
        {"SELECT [" + pua + QChar(0xE001) + "] FROM T WHERE A = '" + QChar(0xF8FF) + "' AND B = " + QChar(0xF8FF),
         "SELECT \"" + pua + QChar(0xE001) + "\" FROM T WHERE A = '" + QChar(0xF8FF) + "' AND B = " + QChar(0xF8FF)},
        {"UPDATE T SET A = '" + pua + "''" + pua + "' WHERE B = " + pua + pua,
         "UPDATE T SET A = '" + pua + "''" + pua + "' WHERE B = " + pua + pua},
    };
    for (const auto& c : casos) {
        // Only the first 80 characters go into the trace, since the inputs run to tens of
        // thousands of characters.
        SCOPED_TRACE(c.entrada.left(80).toStdString());
        EXPECT_EQ(ReescribeOracle(c.entrada), c.salida);
    }
}

// Hostile and random statements: the rewriting ends normally or with error 5, keeps every
// literal that is neither empty nor a date byte for byte (the rules may add their own), and handles large
// inputs in one pass each (a rule that rescans would make this test crawl).
TEST(Oracle, SentenciasHostilesYAlAzar) {
    // Adds comment markers, lone brackets, N, a tab, comparison operators and an empty literal to
    // the fragments of the earlier random test.
    const QStringList piezas = {"SELECT",
                                "TOP",
                                "5",
                                "*",
                                "FROM",
                                "T",
                                "WHERE",
                                "WHERE ",
                                "ORDER BY",
                                "GROUP BY",
                                "OR",
                                "LEN(",
                                "[",
                                "]",
                                "CHARINDEX(",
                                "charindex (",
                                "mycharindex",
                                ",",
                                ")",
                                "(",
                                "(",
                                "CONVERT(NVARCHAR,",
                                "TO_CHAR(",
                                "103",
                                "1030",
                                "=",
                                "<=",
                                ">=",
                                "!=",
                                "''",
                                "SUBSTRING(",
                                "ISNULL(",
                                "with(nolock)",
                                "with ( nolock )",
                                "TO_DATE(",
                                "\r\n",
                                "\t",
                                "--",
                                "/*",
                                "*/",
                                "N",
                                "0"};
    // A fixed seed keeps every round reproducible.
    std::mt19937 azar(8675309);
    // Picks a character from one of six cases. Case 0 gives private use from 0xE000 to 0xF8FF
    // (0xE000 + 0x18FF). Case 1 gives printable ASCII from 0x20 to 0x7E. Case 2 gives 0xA0 to
    // 0x209F. Case 3 gives one of seven quote, bracket or operator characters. Cases 4 and 5 give
    // lowercase letters, which therefore come up two times in six.
    const auto caracter = [&]() -> QChar {
        switch (azar() % 6) {
        case 0: return QChar(char16_t(0xE000 + azar() % 0x1900));  // private use
        case 1: return QChar(char16_t(0x20 + azar() % 0x5F));
        case 2: return QChar(char16_t(0xA0 + azar() % 0x2000));
        case 3: return QChar(u"'[]()=,"[azar() % 7]);
        default: return QChar(char16_t(u'a' + azar() % 26));
        }
    };
    // Builds a literal with 0 to 11 random characters and doubles any quote inside it, so a body
    // a'b becomes 'a''b' and stays one literal.
    const auto literal = [&]() {
        QString t;
        const int n = int(azar() % 12);
        for (int i = 0; i < n; ++i) t += caracter();
        t.replace(u'\'', QStringLiteral("''"));
        return u'\'' + t + u'\'';
    };
    // A literal whose content starts with a digit may be a date that the date rule rewrites, so it
    // is left out of the exact-survival check.
    static const QRegularExpression pareceFecha(QStringLiteral(R"(^\d)"));
    for (int vuelta = 0; vuelta < 1500; ++vuelta) {
        QStringList partes;
        // Every hundredth round builds 20000 parts to test large inputs. The other rounds use 2 to
        // 41 parts.
        const int n = vuelta % 100 == 0 ? 20000 : 2 + int(azar() % 40);
        for (int i = 0; i < n; ++i) {
            // Values 0 to 2 add a literal (30%), 3 adds a lone random character, and 4 to 9 add a
            // fragment.
            const unsigned r = azar() % 10;
            if (r < 3)
                partes << literal();
            else if (r == 3)
                partes << QString(caracter());
            else
                partes << piezas[int(azar() % piezas.size())];
        }
        // Joining with nothing half the time lets fragments run into each other.
        const QString entrada = partes.join(azar() % 2 ? QStringLiteral(" ") : QString());
        QStringList dentro;
        // Reads the input's literals before rewriting. The boolean result, kept as pareadas, must
        // be true whenever the rewrite succeeds.
        const bool pareadas = LiteralesSql(entrada, &dentro);
        try {
            const QString salida = ReescribeOracle(entrada);
            ASSERT_TRUE(pareadas) << entrada.left(200).toStdString();
            QStringList fuera;
            // The output must also read cleanly as literals, so the rewrite must never leave a
            // stray quote.
            ASSERT_TRUE(LiteralesSql(salida, &fuera)) << salida.left(200).toStdString();
            // Each input literal must match a different output literal. Removing each match stops
            // two equal inputs from being satisfied by one output. Extra output literals added by
            // rules, such as date formats, are allowed.
            for (const QString& l : dentro) {
                // Dates become TO_DATE and an empty text after "=" an IS NULL test, by rule.
                if (l.isEmpty() || pareceFecha.match(l).hasMatch()) continue;
                const qsizetype k = fuera.indexOf(l);
                ASSERT_GE(k, 0) << "'" << l.toStdString() << "' en " << entrada.left(200).toStdString();
                fuera.removeAt(k);
            }
        } catch (const ErrorApp& e) {
            EXPECT_EQ(e.numero(), 5);
        }
    }
    // Long runs of one pattern each.
    const QString largas[] = {
        QStringLiteral("SELECT ") + QString("CHARINDEX(").repeated(50000) + QStringLiteral("A FROM T"),
        QStringLiteral("SELECT ") + QString("CHARINDEX('x', ").repeated(50000) + QStringLiteral("A") +
            QString(")").repeated(50000) + QStringLiteral(" FROM T"),
        QStringLiteral("SELECT TO_CHAR(") + QString(" 103,").repeated(100000) + QStringLiteral(" 103) FROM T"),
        QStringLiteral("SELECT A FROM T WHERE ") + QString("B = '' AND ").repeated(50000) + QStringLiteral("C = 1"),
        QStringLiteral("SELECT A FROM T WHERE ") + QString("D = '15/01/2024' OR ").repeated(30000) +
            QStringLiteral("1=1"),
        QStringLiteral("SELECT A FROM T WHERE B = TO_DATE(") + QString(" ").repeated(200000) +
            QStringLiteral("'15/01/2024')"),
        QStringLiteral("SELECT A FROM T with") + QString(" ").repeated(200000) + QStringLiteral("(nolock) WHERE 1=1"),
    };
    for (const QString& l : largas) {
        SCOPED_TRACE(l.left(40).toStdString());
        // Only checks that some output comes back; the point is that each call finishes.
        EXPECT_FALSE(ReescribeOracle(l).isEmpty());
    }
}

// Only the Provider key decides, regardless of case, spaces or quotes around its value. A database
// or user named oracle, a bare word, or a Provider inside a quoted password value does not make
// the connection Oracle.
TEST(Oracle, ProveedorDecide) {
    EXPECT_TRUE(EsConexionOracle("Provider=OraOLEDB.Oracle.1;Data Source=X;User Id=u;Password=p;"));
    EXPECT_TRUE(EsConexionOracle(" provider = MSDAORA ;Data Source=X"));
    EXPECT_FALSE(EsConexionOracle("PROVIDER=SQLOLEDB;Server=s;Database =oracle_copia;UId=oracle;Pwd=x;"));
    EXPECT_FALSE(EsConexionOracle("ORACLE"));
    EXPECT_FALSE(EsConexionOracle("PROVIDER=SQLOLEDB;Pwd=\"a;Provider=Oracle\";"));
    EXPECT_TRUE(EsConexionOracle("Data Source=X; Provider = 'OraOLEDB.Oracle' ;"));
}

namespace {

// Records what a script sends to the connection; fails the statement that holds `falla`.
class Grabador : public DestinoScript {
public:
    // Every call the script makes, in order, as readable entries.
    QStringList llamadas;
    // When empty, no piece fails.
    QString falla;
    // Routes each piece through the same rewrite the tests above check.
    QString Traduce(const QString& pieza) override { return ReescribeOracle(pieza); }
    int32_t Ejecuta(const QString& pieza) override {
        llamadas << QStringLiteral("Execute ") + pieza;
        // Throws kErrFallo for any piece containing falla, which simulates a server error.
        if (!falla.isEmpty() && pieza.contains(falla)) throw ErrorApp(plataforma::kErrFallo, "ORA-00001");
        // Every executed piece reports 2 rows, so tests can predict the total as the start value
        // plus 2 per Execute.
        return 2;
    }
    void IniciaTransaccion() override { llamadas << QStringLiteral("BeginTrans"); }
    void ConfirmaTransaccion() override { llamadas << QStringLiteral("CommitTrans"); }
    void DeshaceTransaccion() override { llamadas << QStringLiteral("RollbackTrans"); }
    void LimpiaAvisoSinResultado() override { llamadas << QStringLiteral("Limpia"); }
};

}  // namespace

// SET NOCOUNT and IF NOT EXISTS lines are dropped and GO separates pieces. BEGIN and COMMIT
// TRANSACTION become transaction calls, and words such as GRANT, UPDATE or SET inside a statement
// don't split it. A bare SELECT executes nothing, yet every script still ends with Limpia.
TEST(Oracle, ScriptsCortadosYEjecutados) {
    struct CasoScript {
        const char* script;
        QStringList llamadas;
    } casos[] = {
        {"SET NOCOUNT ON\r\nINSERT INTO T VALUES (1)\r\nGO\r\nINSERT INTO T VALUES (2)\r\nGO\r\n",
         {"Execute INSERT INTO T VALUES (1)", "Execute INSERT INTO T VALUES (2)", "Limpia"}},
        {"BEGIN TRANSACTION INSERT INTO T VALUES (1) COMMIT TRANSACTION",
         {"BeginTrans", "Execute INSERT INTO T VALUES (1)", "CommitTrans", "Limpia"}},
        // Transaction lines: the line ends do not hide the transaction statements.
        {"BEGIN TRANSACTION\r\nINSERT INTO T VALUES (1)\r\nCOMMIT TRANSACTION\r\n",
         {"BeginTrans", "Execute INSERT INTO T VALUES (1)", "CommitTrans", "Limpia"}},
        {"IF NOT EXISTS (SELECT * FROM USER_TABLES WHERE TABLE_NAME='T')\r\nCREATE TABLE T (A INT)\r\n",
         {"Execute CREATE TABLE T (A INT)", "Limpia"}},
        // Keywords inside clauses and literals do not cut statements.
        {" GRANT EXECUTE ON CTXSYS.CTX_VALIDATE TO L WITH GRANT OPTION\r\n",
         {"Execute GRANT EXECUTE ON CTXSYS.CTX_VALIDATE TO L WITH GRANT OPTION", "Limpia"}},
        {"GRANT SELECT, INSERT, UPDATE ON T TO U", {"Execute GRANT SELECT, INSERT, UPDATE ON T TO U", "Limpia"}},
        {"INSERT INTO T (D) VALUES ('please update me')",
         {"Execute INSERT INTO T (D) VALUES ('please update me')", "Limpia"}},
        {"ALTER TABLE T ADD CONSTRAINT F FOREIGN KEY (A) REFERENCES U (A) ON DELETE CASCADE\nSET TRANSACTION "
         "ISOLATION LEVEL READ COMMITTED",
         {"Execute ALTER TABLE T ADD CONSTRAINT F FOREIGN KEY (A) REFERENCES U (A) ON DELETE CASCADE",
          "Execute SET TRANSACTION ISOLATION LEVEL READ COMMITTED", "Limpia"}},
        {"SELECT 1 FROM DUAL", {"Limpia"}},
    };
    for (auto& c : casos) {
        Grabador g;
        QString script = QString::fromUtf8(c.script);
        // Starts at 5 to show the runner adds to the count rather than replacing it: two
        // executions give 9.
        int32_t afectados = 5;
        EXPECT_EQ(EjecutaScriptOracle(script, afectados, g), QString());
        EXPECT_EQ(g.llamadas, c.llamadas) << c.script;
        const int ejecutadas = int(c.llamadas.filter("Execute").size());
        EXPECT_EQ(afectados, 5 + 2 * ejecutadas) << c.script;
        if (ejecutadas > 0) {
            // The script is taken by reference. Once any piece has run, what is left of it must be
            // blank.
            EXPECT_TRUE(script.trimmed().isEmpty()) << c.script;
        }
    }
}

TEST(Oracle, PiezaFallidaDeshaceLaTransaccionPropia) {
    Grabador g;
    // "(2)" matches only the second insert, so the first succeeds and the third is never sent.
    g.falla = QStringLiteral("(2)");
    QString script = QStringLiteral(
        "BEGIN TRANSACTION\r\nINSERT INTO T VALUES (1)\r\nINSERT INTO T VALUES (2)\r\n"
        "INSERT INTO T VALUES (3)\r\nCOMMIT TRANSACTION\r\n");
    int32_t afectados = 0;
    EXPECT_THROW(EjecutaScriptOracle(script, afectados, g), ErrorApp);
    EXPECT_EQ(g.llamadas, QStringList({"BeginTrans", "Execute INSERT INTO T VALUES (1)",
                                       "Execute INSERT INTO T VALUES (2)", "RollbackTrans"}));
    // Only the first insert's 2 rows are counted. The failing piece adds nothing.
    EXPECT_EQ(afectados, 2);

    // Without a transaction of its own nothing is rolled back; a rewrite error stops the script.
    Grabador h;
    // The second statement's unclosed quote makes the rewrite throw before execution. The first
    // insert was already sent and, with no BEGIN TRANSACTION, is not rolled back.
    QString otro = QStringLiteral("INSERT INTO T VALUES (1)\r\nINSERT INTO T (D) VALUES ('abc)\r\n");
    EXPECT_THROW(EjecutaScriptOracle(otro, afectados, h), ErrorApp);
    EXPECT_EQ(h.llamadas, QStringList({"Execute INSERT INTO T VALUES (1)"}));
}

// Counts that no longer fit the count's type end the script with the overflow error, and the
// script's own transaction is rolled back as for any failing piece.
TEST(Oracle, CuentaQueDesbordaEsErrorSeis) {
    Grabador g;
    QString script = QStringLiteral(
        "BEGIN TRANSACTION\r\nINSERT INTO T VALUES (1)\r\nINSERT INTO T VALUES (2)\r\n"
        "COMMIT TRANSACTION\r\n");
    // The first insert brings the count to max - 1. The second would give max + 1, which
    // overflows, so that piece fails and the count stays at max - 1.
    int32_t afectados = std::numeric_limits<int32_t>::max() - 3;
    try {
        EjecutaScriptOracle(script, afectados, g);
        ADD_FAILURE() << "sin error";
    } catch (const ErrorApp& e) {
        EXPECT_EQ(e.numero(), plataforma::kErrDesbordamiento);
    }
    EXPECT_EQ(g.llamadas, QStringList({"BeginTrans", "Execute INSERT INTO T VALUES (1)",
                                       "Execute INSERT INTO T VALUES (2)", "RollbackTrans"}));
    EXPECT_EQ(afectados, std::numeric_limits<int32_t>::max() - 1);
}

// The statement is taken by reference. A dropped statement returns empty and clears the argument.
// IF EXISTS without NOT is returned unchanged.
TEST(Oracle, AnulaSentencias) {
    QString a = QStringLiteral("set nocount on");
    EXPECT_EQ(AnulaSentenciaNoOracle(a), QString());
    EXPECT_EQ(a, QString());
    QString b = QStringLiteral("IF NOT EXISTS (SELECT 1 FROM T)");
    EXPECT_EQ(AnulaSentenciaNoOracle(b), QString());
    QString c = QStringLiteral("IF EXISTS (SELECT 1 FROM T)");
    EXPECT_EQ(AnulaSentenciaNoOracle(c), c);
}

// The words that drop a statement count only as written in it, never inside a quoted value or
// a comment: a write that merely mentions them is sent.
TEST(Oracle, AnulaSoloFueraDeLiteralesYComentarios) {
    // Mentions inside literals, line or block comments and unclosed quotes or comments do not
    // count. A quote inside a trailing comment does not open a literal. The match ignores case and
    // also accepts the singular EXIST.
    const struct {
        const char* sentencia;
        bool anulada;
    } casos[] = {
        {"INSERT INTO t VALUES ('it''s SET NOCOUNT ON')", false},
        {"UPDATE t SET a = 'IF NOT EXISTS'", false},
        {"UPDATE t SET a = 'x' -- SET NOCOUNT ON\n, b = 2", false},
        {"UPDATE t SET a = 1 /* IF NOT EXISTS */", false},
        {"UPDATE t SET a = 'b''' + 'IF NOT EXIST' WHERE c = 'SET NOCOUNT'", false},
        {"UPDATE t SET a = 'sin cerrar SET NOCOUNT", false},
        {"IF NOT EXISTS (SELECT 1 FROM T WHERE A = 'x')", true},
        {"UPDATE t SET a = 'x' SET NOCOUNT ON", true},
        {"if not exist (select 1 from t) -- 'comentario", true},
        {"UPDATE t SET a = 1 /* sin cerrar", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.sentencia);
        const QString original = QString::fromUtf8(c.sentencia);
        QString s = original;
        const QString r = AnulaSentenciaNoOracle(s);
        EXPECT_EQ(r, c.anulada ? QString() : original);
        // The argument always ends equal to the returned value.
        EXPECT_EQ(s, r);
    }

    // Placed inside scripts, the same writes still reach the connection instead of being dropped.
    struct CasoScript {
        const char* script;
        QStringList llamadas;
    } scripts[] = {
        {"BEGIN TRANSACTION\r\nINSERT INTO t VALUES ('it''s SET NOCOUNT ON')\r\nCOMMIT TRANSACTION\r\n",
         {"BeginTrans", "Execute INSERT INTO t VALUES ('it''s SET NOCOUNT ON')", "CommitTrans", "Limpia"}},
        {"UPDATE t SET a = 'IF NOT EXISTS'\r\nGO\r\n", {"Execute UPDATE t SET a = 'IF NOT EXISTS'", "Limpia"}},
    };
    for (auto& c : scripts) {
        SCOPED_TRACE(c.script);
        Grabador g;
        QString script = QString::fromUtf8(c.script);
        int32_t afectados = 0;
        EjecutaScriptOracle(script, afectados, g);
        EXPECT_EQ(g.llamadas, c.llamadas);
    }
}
