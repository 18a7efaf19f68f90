#include "foundation/data/oracle.h"

#include <QStringList>
#include <random>
#include <gtest/gtest.h>

using plataforma::ErrorApp;

namespace {

struct Caso {
    const char* entrada;
    const char* salida;   // nullptr: error 5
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
    {"INSERT INTO X SELECT TOP 3 A FROM T GROUP BY A", "INSERT INTO X SELECT  A FROM T    WHERE ROWNUM <= 3  GROUP BY A "},
    {"SELECT TOP 1 * FROM TA_USUARIOS with(nolock)  WHERE LTRIM(RTRIM(nombre)) ='PEPE' ",
     "SELECT  * FROM TA_USUARIOS   WHERE LTRIM(RTRIM(nombre)) ='PEPE'  AND ROWNUM <= 1  "},
    {"SELECT TOP 5", nullptr},
    {"INSERT INTO T (D) VALUES ('Laptop nueva')", "INSERT INTO T (D) VALUES ('Laptop nueva')"},
    {"SELECT * FROM STOCK_TOP WHERE X = 1", "SELECT * FROM STOCK_TOP WHERE X = 1"},
    {"SELECT A FROM T WITH (NOLOCK) WHERE B = 1", "SELECT A FROM T  WHERE B = 1"},
    // LEN needs a blank before it.
    {"SELECT LEN(A), X.LEN (B), LEN  (C), (LEN(D)) FROM T", "SELECT LENGTH(A), X.LEN (B), LENGTH(C), (LEN(D)) FROM T"},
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
    {"SELECT SUBSTRING(A,1,2), ISNULL(B,0), ISNULL (C,0) FROM T", "SELECT SUBSTR(A,1,2), NVL(B,0), ISNULL (C,0) FROM T"},
    // Literals that look like every rule come out as written.
    {"INSERT INTO T (A, B) VALUES ('ISNULL(x) [y] SUBSTRING( CONVERT(INT, 103 top 5 O''Brien', 'CHARINDEX(a, b) LEN(')",
     "INSERT INTO T (A, B) VALUES ('ISNULL(x) [y] SUBSTRING( CONVERT(INT, 103 top 5 O''Brien', 'CHARINDEX(a, b) LEN(')"},
    // The whole chain.
    {"SELECT TOP 1 * FROM T WHERE ISNULL(A,'')='' AND [F] = '2024-01-15' AND CONVERT(NVARCHAR, F, 103) = "
     "'15/01/2024' ORDER BY A",
     "SELECT * FROM (SELECT * FROM T WHERE NVL(A,'') IS NULL  AND \"F\" = TO_DATE('15/01/2024','DD/MM/YYYY') AND "
     "TO_CHAR( F, 'DD/MM/YYYY') = TO_DATE('15/01/2024','DD/MM/YYYY') ORDER BY A) WHERE ROWNUM <= 1"},
};

}  // namespace

TEST(Oracle, ReglasDeReescritura) {
    for (const Caso& c : kCasos) {
        const QString entrada = QString::fromUtf8(c.entrada);
        if (!c.salida) {
            try {
                ReescribeOracle(entrada);
                ADD_FAILURE() << "sin error: " << c.entrada;
            } catch (const ErrorApp& e) {
                EXPECT_EQ(e.numero(), 5) << c.entrada;
            }
            continue;
        }
        EXPECT_EQ(ReescribeOracle(entrada).toStdString(), std::string(c.salida)) << c.entrada;
    }
}

// Statements pieced together from the rules' own patterns: the rewriting ends normally or with
// error 5, and every quoted text that is not a date comes out as written.
TEST(Oracle, PiezasAlAzarSoloError5YLiteralesIntactos) {
    const QStringList piezas = {"SELECT", "TOP", "5", "*", "FROM", "T", "WHERE", "ORDER BY", "GROUP BY", "OR", "AND",
                                "LEN(", "LEN (", "[A]", "CHARINDEX(", ",", ")", "(", "CONVERT(NVARCHAR,", "CONVERT(INT,",
                                "103", "= ''", "=''", "SUBSTRING(", "ISNULL(", "with(nolock)", "TO_DATE(", "'15/01/2024'",
                                "top", "\r\n", "'"};
    const QStringList literales = {"'[x] top 5 LEN(a)'", "'CHARINDEX(a, b), 103'", "'O''Brien = '''",
                                   "'SUBSTRING( ISNULL( CONVERT(INT,'", "' WHERE  ORDER BY x '"};
    std::mt19937 azar(20240115);
    for (int vuelta = 0; vuelta < 3000; ++vuelta) {
        QStringList partes;
        QStringList usados;
        const int n = 3 + int(azar() % 14);
        for (int i = 0; i < n; ++i) {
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
                for (const QString& l : usados) {
                    EXPECT_TRUE(salida.contains(l)) << entrada.toStdString();
                }
            }
        } catch (const ErrorApp& e) {
            EXPECT_EQ(e.numero(), 5) << entrada.toStdString();
        }
    }
}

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
    QStringList llamadas;
    QString falla;
    QString Traduce(const QString& pieza) override { return ReescribeOracle(pieza); }
    int32_t Ejecuta(const QString& pieza) override {
        llamadas << QStringLiteral("Execute ") + pieza;
        if (!falla.isEmpty() && pieza.contains(falla)) throw ErrorApp(plataforma::kErrFallo, "ORA-00001");
        return 2;
    }
    void IniciaTransaccion() override { llamadas << QStringLiteral("BeginTrans"); }
    void ConfirmaTransaccion() override { llamadas << QStringLiteral("CommitTrans"); }
    void DeshaceTransaccion() override { llamadas << QStringLiteral("RollbackTrans"); }
    void LimpiaAvisoSinResultado() override { llamadas << QStringLiteral("Limpia"); }
};

}  // namespace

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
        int32_t afectados = 5;
        EXPECT_EQ(EjecutaScriptOracle(script, afectados, g), QString());
        EXPECT_EQ(g.llamadas, c.llamadas) << c.script;
        const int ejecutadas = int(c.llamadas.filter("Execute").size());
        EXPECT_EQ(afectados, 5 + 2 * ejecutadas) << c.script;
        if (ejecutadas > 0) {
            EXPECT_TRUE(script.trimmed().isEmpty()) << c.script;
        }
    }
}

TEST(Oracle, PiezaFallidaDeshaceLaTransaccionPropia) {
    Grabador g;
    g.falla = QStringLiteral("(2)");
    QString script = QStringLiteral("BEGIN TRANSACTION\r\nINSERT INTO T VALUES (1)\r\nINSERT INTO T VALUES (2)\r\n"
                                    "INSERT INTO T VALUES (3)\r\nCOMMIT TRANSACTION\r\n");
    int32_t afectados = 0;
    EXPECT_THROW(EjecutaScriptOracle(script, afectados, g), ErrorApp);
    EXPECT_EQ(g.llamadas, QStringList({"BeginTrans", "Execute INSERT INTO T VALUES (1)",
                                       "Execute INSERT INTO T VALUES (2)", "RollbackTrans"}));
    EXPECT_EQ(afectados, 2);

    // Without a transaction of its own nothing is rolled back; a rewrite error stops the script.
    Grabador h;
    QString otro = QStringLiteral("INSERT INTO T VALUES (1)\r\nINSERT INTO T (D) VALUES ('abc)\r\n");
    EXPECT_THROW(EjecutaScriptOracle(otro, afectados, h), ErrorApp);
    EXPECT_EQ(h.llamadas, QStringList({"Execute INSERT INTO T VALUES (1)"}));
}

TEST(Oracle, AnulaSentencias) {
    QString a = QStringLiteral("set nocount on");
    EXPECT_EQ(AnulaSentenciaNoOracle(a), QString());
    EXPECT_EQ(a, QString());
    QString b = QStringLiteral("IF NOT EXISTS (SELECT 1 FROM T)");
    EXPECT_EQ(AnulaSentenciaNoOracle(b), QString());
    QString c = QStringLiteral("IF EXISTS (SELECT 1 FROM T)");
    EXPECT_EQ(AnulaSentenciaNoOracle(c), c);
}
