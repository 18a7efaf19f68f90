// The class over the scripted provider: the exact statements it sends, which connection gets
// them, SQL Server's own error numbers, reconnection and the connection roads.
#include "foundation/data/db_dll.h"
#include "foundation/data/ado/cadena.h"
#include "foundation/data/frmacceso.h"
#include "platform/mensajes.h"
#include "proveedor_guionado.h"
#include "tests/support/apoyo.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using pruebas::ErrorServidor;
using pruebas::MensajesGrabados;
using pruebas::ProveedorGuionado;
using pruebas::Respuesta;

namespace {

// Connection string the fixture opens gDB with. Its Provider is the name p is created with, so
// gDB's statements are recorded by p. Later tests compare gConnString with it character for
// character, so the spacing in "Database =" matters.
const QString kCadena = QStringLiteral("Provider=SQLOLEDB;Server=srv;Database =base;UId=u;Pwd=p;");

// Each test starts with gDB open on kCadena as user u, flagged non-administrator, and with p's
// record emptied. TearDown releases the global connections so the next SetUp opens from scratch.
class Guionado : public ::testing::Test {
protected:
    // Credentials are set before the open because a later reconnection reuses them
    // (AbrirRecordsetReconectaYAcota expects "u/p"). gEsAdmin is cleared after the open, since a
    // quiet open marks the connection as administrator and the SS_ rewrites tested below expect a
    // non-administrator. Limpia comes last so the open itself is not counted in aperturas.
    void SetUp() override {
        gDB().gUsuario = "u";
        gDB().gUserPassWord = "p";
        gDB().OpenServerADODB(false, 3, kCadena, false, false);
        // A fatal failure in SetUp keeps the test body from running, so no test proceeds on a
        // closed gDB.
        ASSERT_TRUE(gDB().gOpenFlag);
        gDB().gEsAdmin = false;
        p.Limpia();
    }
    void TearDown() override { LiberaBasesGlobales(); }
    // As a member, p is constructed with the fixture before SetUp runs, so it is already in place
    // when SetUp opens the connection.
    ProveedorGuionado p{QStringLiteral("SQLOLEDB")};
};

// Acts on the connection dialog once it is shown.
void AlDialogo(std::function<void(frmAcceso&)> accion) {
    // Must be called before the call that shows the dialog: singleShot(0) only queues the action,
    // and the action runs when the modal dialog's own event loop drains the queue.
    QTimer::singleShot(0, [accion] {
        // The cast gives null unless a frmAcceso is the active modal widget at that moment, and
        // the ASSERT then ends the lambda with a failure.
        auto* f = qobject_cast<frmAcceso*>(QApplication::activeModalWidget());
        ASSERT_NE(f, nullptr);
        accion(*f);
    });
}

}  // namespace

// Each case calls a lookup through gDBAux and expects exactly one statement, verbatim, on one
// connection and nothing on the other. ExisteEnTablaST is expected on the main connection even
// though it is called through gDBAux.
TEST_F(Guionado, SentenciasDeLasBusquedas) {
    // A second scripted provider under another name, so traffic sent over gDBAux can be told apart
    // from gDB's.
    ProveedorGuionado aux(QStringLiteral("PRUEBAAUX"));
    // gOpenFlag is set by hand because the connection is opened directly on gCnn(), not through
    // OpenServerADODB.
    gDBAux().gCnn().Open(QStringLiteral("Provider=PRUEBAAUX;Data Source=x"));
    gDBAux().gOpenFlag = true;
    // Both providers answer any SELECT with one row carrying A, MAYOR and MENOR, so lookups that
    // read a column get a value whichever connection they use.
    for (auto* q : {&p, &aux}) {
        q->Responde("SELECT", Respuesta::Filas({"A", "MAYOR", "MENOR"}, {{1, "7", "3"}}));
        q->Limpia();
    }
    DB_Dll& a = gDBAux();
    struct Caso {
        std::function<void()> llamada;
        bool enPrincipal;  // which connection must receive it
        // Compared as a whole string, so doubled spaces count. Quotes in text values are doubled
        // (O'Brien becomes O''Brien). ExisteEnTabla trims text and wraps the field in
        // LTRIM(RTRIM()), but ExisteEnTablaST does neither. With 3 as the type, "12abc" keeps its
        // leading digits, 12; with 4, "abc" becomes 0. DatosTabla quotes dates, ExisteEnTabla does
        // not. ExisteEnTablaST prefixes WHERE even to "WHERE A = 1", while ExisteEnTabla leaves a
        // condition containing "where" as it is.
        const char* sentencia;
    } casos[] = {
        {[&] { a.ExisteEnTablaST("TA_USUARIOS", "O'Brien", "nombre", nullptr, 8); }, true,
         "SELECT * FROM TA_USUARIOS with(nolock)   WHERE nombre ='O''Brien'"},
        {[&] { a.ExisteEnTabla("TA_USUARIOS", " O'Brien ", "nombre", nullptr, 8); }, false,
         "SELECT TOP 1  * FROM TA_USUARIOS with(nolock)  WHERE LTRIM(RTRIM(nombre)) ='O''Brien'"},
        {[&] { a.ExisteEnTablaST("T", " 2024-01-15 ", "F", nullptr, 7); }, true,
         "SELECT * FROM T with(nolock)   WHERE F = 2024-01-15 "},
        {[&] { a.ExisteEnTabla("T", " 2024-01-15 ", "F", nullptr, 7); }, false,
         "SELECT TOP 1 * FROM T with(nolock)  WHERE F = 2024-01-15 "},
        {[&] { a.ExisteEnTablaST("T", "12abc", "F", nullptr, 3); }, true,
         "SELECT * FROM T with(nolock)   WHERE F = 12"},
        {[&] { a.ExisteEnTabla("T", "1.5", "F", nullptr, QStringLiteral("5")); }, false,
         "SELECT TOP 1 * FROM T with(nolock)  WHERE F = 1.5"},
        {[&] { a.ExisteEnTabla("T", "abc", "F", nullptr, 4); }, false,
         "SELECT TOP 1 * FROM T with(nolock)  WHERE F = 0"},
        {[&] { a.ExisteEnTablaST("T", "X+1", "F", nullptr, 2); }, true, "SELECT * FROM T with(nolock)   WHERE F = X+1"},
        {[&] { a.ExisteEnTablaST("T", "", "", nullptr, {}, "A = 1"); }, true,
         "SELECT * FROM T with(nolock)   WHERE A = 1"},
        {[&] { a.ExisteEnTablaST("T", "", "", nullptr, {}, "WHERE A = 1"); }, true,
         "SELECT * FROM T with(nolock)   WHERE WHERE A = 1"},
        {[&] { a.ExisteEnTabla("T", "", "", nullptr, {}, "X where A = 1"); }, false,
         "SELECT TOP 1 * FROM T with(nolock)  X where A = 1"},
        {[&] { a.ExisteEnTabla("T", "", "", nullptr, {}, "@Admin_MA_CUENTAS.A = 1"); }, false,
         "SELECT TOP 1 * FROM T with(nolock)  WHERE MA_CUENTAS.A = 1"},
        {[&] { a.DatosTabla("ta_usuarios", " pe'pe ", "A", "nombre", 8, "", true); }, false,
         "SELECT TOP 1 * FROM ta_usuarios with(nolock)  WHERE LTRIM(RTRIM(nombre)) ='pe''pe' "},
        {[&] { a.DatosTabla("T", "a", "A", "F", 8, "ACTIVO = 1"); }, false,
         "SELECT TOP 1 * FROM T with(nolock)  WHERE F ='a'  AND ACTIVO = 1"},
        {[&] { a.DatosTabla("T", " 2024-01-15 ", "A", "F", 7); }, false,
         "SELECT TOP 1 * FROM T with(nolock)  WHERE F = '2024-01-15' "},
        {[&] { a.DatosTabla("T", "15/01/2024' OR '1'='1", "A", "F", 7); }, false,
         "SELECT TOP 1 * FROM T with(nolock)  WHERE F = '15/01/2024'' OR ''1''=''1' "},
        {[&] { a.DatosTabla("T", "12abc", "A", "F", 3, "  "); }, false,
         "SELECT TOP 1 * FROM T with(nolock)  WHERE F = 12  "},
        {[&] { a.DatosTabla("T", "X", "A", "F", 2); }, false, "SELECT TOP 1 * FROM T with(nolock)  WHERE F = X"},
        {[&] {
             // A named QVariant because BuscaMaximo can write an extended condition back into this
             // argument, as ResultadosDeLasBusquedas shows. The spaces around A=1 do not reach the
             // statement.
             QVariant c(" A=1 ");
             a.BuscaMaximo("T", "F", {}, c);
         },
         false, "SELECT MAX(F) AS MAYOR FROM T WHERE A=1"},
        {[&] { a.BuscaMaximo("T", "F", {}, QStringLiteral(" B=2 ")); }, false,
         "SELECT MAX(F) AS MAYOR FROM T WHERE B=2"},
        {[&] {
             // A condition of only spaces is expected to produce no WHERE at all.
             QVariant c("  ");
             a.BuscaMaximo("T", "F", {}, c);
         },
         false, "SELECT MAX(F) AS MAYOR FROM T"},
        {[&] { a.BuscaMinimo("T", "F", {}, "A=1"); }, false, "SELECT MIN(F) AS MENOR FROM T  with(nolock)  WHERE A=1"},
        {[&] { a.BuscaMinimo("T", "F"); }, false, "SELECT MIN(F) AS MENOR FROM T  with(nolock) "},
        {[&] { a.BuscaUltimoCodigo("T", "F", {}, " A=1"); }, false, "SELECT MAX(F) AS MAYOR FROM T WHERE  A=1"},
        {[&] { a.BuscaUltimoCodigo("T", "F", {}, " "); }, false, "SELECT MAX(F) AS MAYOR FROM T"},
    };
    // Records every message box shown; none of the table's lookups is expected to show one.
    MensajesGrabados m;
    for (const Caso& c : casos) {
        // Both records are emptied before each call so the comparison sees only that call's
        // statement.
        p.Limpia();
        aux.Limpia();
        c.llamada();
        const QStringList esperada = {QString::fromUtf8(c.sentencia)};
        EXPECT_EQ(c.enPrincipal ? p.sentencias() : aux.sentencias(), esperada) << c.sentencia;
        // The other connection must stay silent, which catches a lookup sent to both connections.
        EXPECT_TRUE((c.enPrincipal ? aux : p).sentencias().isEmpty()) << c.sentencia;
    }
    EXPECT_TRUE(m.lista().isEmpty());
    // Non-administrators read the synonyms on the rewriting roads.
    aux.Limpia();
    // With the @Admin_ prefix, MA_CUENTAS goes out unchanged (case above). Without it, a table
    // named inside the condition is expected to be read from its SS_ synonym.
    a.ExisteEnTabla("T", "", "", nullptr, {}, "X IN (SELECT A FROM MA_CUENTAS WHERE 1=1)");
    EXPECT_EQ(aux.sentencias(),
              QStringList{"SELECT TOP 1 * FROM T with(nolock)  X IN (SELECT A FROM SS_MA_CUENTAS WHERE 1=1)"});
}

TEST_F(Guionado, ResultadosDeLasBusquedas) {
    // Two answers for the same fragment. The first, "099", starts with 0, so BuscaMaximo asks
    // again, excluding such codes. The second, "0123", is taken as it is and converts to 123.0.
    p.Responde("MAX(IDARTICULO)", Respuesta::Filas({"MAYOR"}, {{"099"}}));
    p.Responde("MAX(IDARTICULO)", Respuesta::Filas({"MAYOR"}, {{"0123"}}));
    QVariant condicion;
    // Codes beginning with "0" are left out once; the second answer is taken as it is.
    EXPECT_EQ(gDB().BuscaMaximo("v_ma_articulos", "IDARTICULO", {}, condicion).toDouble(), 123.0);
    EXPECT_EQ(p.sentencias(),
              QStringList(
                  {"SELECT MAX(IDARTICULO) AS MAYOR FROM v_ma_articulos",
                   "SELECT MAX(IDARTICULO) AS MAYOR FROM v_ma_articulos WHERE substring(ltrim(idarticulo),1,1)<>'0'"}));
    // The exclusion is written back into the caller's condition with a leading space, so a caller
    // that reuses condicion keeps it.
    EXPECT_EQ(condicion.toString(), " substring(ltrim(idarticulo),1,1)<>'0'");
    // A blank condition counts as none here too; a given one is extended.
    for (const char* dada : {"  ", "activo = 1"}) {
        p.Limpia();
        QVariant c(QString::fromUtf8(dada));
        gDB().BuscaMaximo("V_MA_ARTICULOS", "IDARTICULO", {}, c);
        const QString extra = QString::fromUtf8(dada).trimmed().isEmpty()
                                  ? QStringLiteral("substring(ltrim(idarticulo),1,1)<>'0'")
                                  : QStringLiteral("activo = 1 and substring(ltrim(idarticulo),1,1)<>'0'");
        // The ASSERT stops the case before indexing [1] when fewer than two statements were sent.
        ASSERT_EQ(p.sentencias().size(), 2) << dada;
        EXPECT_EQ(p.sentencias()[1], "SELECT MAX(IDARTICULO) AS MAYOR FROM V_MA_ARTICULOS WHERE " + extra) << dada;
    }

    p.Responde("MAX(FECHA)", Respuesta::Filas({"MAYOR"}, {{"2024-01-15"}}));
    // With 7 as the type, the stored text comes back unchanged rather than as a number.
    EXPECT_EQ(gDB().BuscaMaximo("T", "FECHA", 7).toString(), "2024-01-15");
    p.Responde("MIN(N)", Respuesta::Filas({"MENOR"}, {{QVariant(QMetaType(QMetaType::QString))}}));
    // A Null text minimum comes back as the double 0.0.
    EXPECT_EQ(gDB().BuscaMinimo("T", "N"), QVariant(0.0));
    p.Responde("MAX(K)", Respuesta::Filas({"MAYOR"}, {}));
    // No rows at all gives an invalid QVariant, not 0.
    EXPECT_FALSE(gDB().BuscaUltimoCodigo("T", "K", {}, "").isValid());  // BOF: Empty

    // The administrator column, text or Boolean.
    p.FijaTablas({"OTRA", "ta_usuarios "});
    // Each row gives the value in the Administrador column of ta_usuarios and the gEsAdmin
    // expected. Text "1", also with a leading space or as "1.0", and Boolean true count; "0" and
    // an empty result do not.
    struct Caso {
        QVariant valor;
        bool admin;
    } casos[] = {{"1", true}, {" 1", true}, {"1.0", true}, {true, true}, {"0", false}, {QVariant(), false}};
    for (const Caso& c : casos) {
        // A fresh provider per case, created after p under the same name; the expectations read
        // its record, not p's.
        ProveedorGuionado q(QStringLiteral("SQLOLEDB"));
        q.FijaTablas({"TA_USUARIOS"});
        if (c.valor.isValid())
            q.Responde("ta_usuarios", Respuesta::Filas({"Administrador"}, {{c.valor}}));
        else
            q.Responde("ta_usuarios", Respuesta::Filas({"Administrador"}, {}));
        // Release and reopen so each case runs the administrator check on a clean connection, as
        // user pepe on database base. The last argument is true here; the quiet opens below pass
        // false.
        LiberaBasesGlobales();
        gDB().gDBName = "base";
        gDB().gUsuario = "pepe";
        gDB().OpenServerADODB(false, 3, kCadena, true, true);
        EXPECT_EQ(gDB().gEsAdmin, c.admin) << c.valor.toString().toStdString();
        // The scripted provider records the database selected, and "base" is expected exactly
        // once.
        EXPECT_EQ(q.bases(), QStringList{"base"});
    }
    // Quiet connections count as administrators; no table or no database name leaves it.
    {
        // Three opens that show no messages. With TA_USUARIOS present, gEsAdmin is set without
        // querying it. Without the table, it is cleared. With no database name after the release,
        // a preset true is left alone. q records no statement for any of them.
        ProveedorGuionado q(QStringLiteral("SQLOLEDB"));
        q.FijaTablas({"TA_USUARIOS"});
        LiberaBasesGlobales();
        gDB().gDBName = "base";
        gDB().OpenServerADODB(false, 3, kCadena, true, false);
        EXPECT_TRUE(gDB().gEsAdmin);
        q.FijaTablas({"OTRA"});
        LiberaBasesGlobales();
        gDB().gDBName = "base";
        gDB().OpenServerADODB(false, 3, kCadena, true, false);
        EXPECT_FALSE(gDB().gEsAdmin);
        LiberaBasesGlobales();
        gDB().gEsAdmin = true;
        gDB().OpenServerADODB(false, 3, kCadena, true, true);
        EXPECT_TRUE(gDB().gEsAdmin);
        EXPECT_TRUE(q.sentencias().isEmpty());
    }
}

TEST_F(Guionado, EjecutaConsultaPasoDeSinonimos) {
    // Each case pairs the text given with the text expected on the wire. @Admin_ is dropped
    // whatever its case. MA_CUENTAS becomes SS_MA_CUENTAS after a GO-separated DROP/CREATE, and in
    // an UPDATE's FROM even when DROP and CREATE appear inside column names. It stays unchanged in
    // a one-line DROP ... CREATE script and as the UPDATE target.
    struct Caso {
        const char* entrada;
        const char* enviada;
    } casos[] = {
        {"SELECT * FROM @Admin_MA_CUENTAS WHERE 1=1", "SELECT * FROM MA_CUENTAS WHERE 1=1"},
        {"DROP VIEW V1\r\nGO\r\nCREATE VIEW V1 AS SELECT * FROM MA_CUENTAS WHERE 1=1",
         "DROP VIEW V1\r\nGO\r\nCREATE VIEW V1 AS SELECT * FROM SS_MA_CUENTAS WHERE 1=1"},
        {"DROP TABLE X CREATE TABLE X DELETE FROM MA_CUENTAS WHERE 1=1",
         "DROP TABLE X CREATE TABLE X DELETE FROM MA_CUENTAS WHERE 1=1"},
        {"DROP TABLE X CREATE TABLE X DELETE FROM @Admin_MA_CUENTAS WHERE 1=1",
         "DROP TABLE X CREATE TABLE X DELETE FROM MA_CUENTAS WHERE 1=1"},
        {"DROP VIEW V CREATE VIEW V AS SELECT * FROM @admin_V_TA_CAJAS , MA_CUENTAS WHERE 1=1",
         "DROP VIEW V CREATE VIEW V AS SELECT * FROM V_TA_CAJAS , MA_CUENTAS WHERE 1=1"},
        {"UPDATE T SET FECHA_CREATE = 1, DROPSHIP = 2 FROM MA_CUENTAS WHERE 1=1",
         "UPDATE T SET FECHA_CREATE = 1, DROPSHIP = 2 FROM SS_MA_CUENTAS WHERE 1=1"},
        {"UPDATE MA_CUENTAS SET A = 1", "UPDATE MA_CUENTAS SET A = 1"},
    };
    for (const Caso& c : casos) {
        p.Limpia();
        // s is passed by reference and, as the second check shows, holds the rewritten text
        // afterwards.
        QString s = QString::fromUtf8(c.entrada);
        int32_t n = 0;
        gDB().EjecutaConsultaSQL(s, n);
        EXPECT_EQ(p.sentencias(), QStringList{QString::fromUtf8(c.enviada)}) << c.entrada;
        EXPECT_EQ(s, QString::fromUtf8(c.enviada));
    }
    // The result reaches a recordset variable only when it holds one.
    p.Responde("SELECT A", Respuesta::Filas({"A"}, {{5}}));
    QString s = "SELECT A FROM T";
    int32_t n = 0;
    ado::RecordsetPtr nada;
    // A null RecordsetPtr stays null: the result is not forced onto it.
    gDB().EjecutaConsultaSQL(s, n, nada);
    EXPECT_FALSE(nada);
    auto rs = std::make_shared<ado::Recordset>();
    // An allocated recordset receives the open result. Field names are matched regardless of case,
    // so "a" finds A.
    gDB().EjecutaConsultaSQL(s, n, rs);
    ASSERT_EQ(rs->State(), ado::adStateOpen);
    EXPECT_EQ(rs->Fields("a").Value().toInt(), 5);
    p.Responde("UPDATE X", Respuesta::Cuenta(3));
    s = "UPDATE X SET A = 1";
    // When the provider answers a statement with a count, n receives the rows affected, 3 here.
    gDB().EjecutaConsultaSQL(s, n);
    EXPECT_EQ(n, 3);
}

TEST_F(Guionado, EjecutaConsultaErroresDelServidor) {
    MensajesGrabados m;
    // The scripted failures carry SQL Server's native numbers with their usual texts. Each
    // statement below triggers one of them by a fragment it contains.
    p.Responde("INSERT INTO V_MV_FALTANTES", Respuesta::Falla(8152, "String or binary data would be truncated."));
    p.Responde("FROM NOEXISTE", Respuesta::Falla(208, "Invalid object name 'NOEXISTE'."));
    p.Responde("SINTAXIS", Respuesta::Falla(102, "Incorrect syntax near 'SINTAXIS'."));
    p.Responde("sp_addlogin", Respuesta::Falla(15025, "The server principal 'est' already exists."));
    p.Responde("sp_grantdbaccess", Respuesta::Falla(15010, "The database 'x' does not exist."));
    p.Responde("COMMIT TRANSACTION",
               Respuesta::Falla(3902, "The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION."));
    p.Responde(
        "CONVERT(INT",
        Respuesta::Falla(245, "Conversion failed when converting the varchar value 'x' to data type int.", "22018"));
    // nativo is the number expected in the first entry of gCnn's Errors after the call; caja says
    // whether one message box is expected. Only the truncation and the conversion failure are
    // shown to the operator; the others reach the caller through Errors alone.
    struct Caso {
        const char* sentencia;
        int32_t nativo;
        bool caja;
    } casos[] = {
        // A truncation aborted the insert: the operator and the caller learn it.
        {"INSERT INTO V_MV_FALTANTES VALUES ('xxxxxxxxxxxx')", 8152, true},
        {"SELECT * FROM NOEXISTE", 208, false},
        {"SELECT SINTAXIS", 102, false},
        {"EXEC sp_addlogin 'est'", 15025, false},
        {"EXEC sp_grantdbaccess 'est'", 15010, false},
        {"COMMIT TRANSACTION", 3902, false},
        {"SELECT CONVERT(INT, 'x')", 245, true},
    };
    for (const Caso& c : casos) {
        // Taken before the call, so the difference counts only this statement's box.
        const int antes = m.lista().size();
        QString s = QString::fromUtf8(c.sentencia);
        int32_t n = 0;
        gDB().EjecutaConsultaSQL(s, n);
        ASSERT_GE(gDB().gCnn().Errors().Count(), 1) << c.sentencia;
        EXPECT_EQ(gDB().gCnn().Errors().Item(0).NativeError, c.nativo) << c.sentencia;
        EXPECT_EQ(m.lista().size() - antes, c.caja ? 1 : 0) << c.sentencia;
        if (c.caja) {
            // The box title and style are fixed for this path.
            EXPECT_EQ(m.lista().last().titulo, "Aviso al operador!!!");
            EXPECT_EQ(m.lista().last().estilo, 16);
        }
    }
    // A truncation left from before is cleared by the next statement that runs.
    QString s = "INSERT INTO V_MV_FALTANTES VALUES ('x')";
    int32_t n = 0;
    gDB().EjecutaConsultaSQL(s, n);
    // The truncation stays in Errors after its statement, and the next statement that runs empties
    // the list.
    ASSERT_EQ(gDB().gCnn().Errors().Count(), 1);
    s = "UPDATE T SET A = 1";
    gDB().EjecutaConsultaSQL(s, n);
    EXPECT_EQ(gDB().gCnn().Errors().Count(), 0);
    // The twin looks at gDBR's errors, never opened: nothing is cleared.
    s = "INSERT INTO V_MV_FALTANTES VALUES ('x')";
    // The R variant's insert also leaves one error on gCnn, and unlike EjecutaConsultaSQL its
    // following statement does not clear it, so the count is still 1.
    ado::RecordsetPtr nada;
    gDB().EjecutaConsultaRSQL(s, n, nada);
    s = "UPDATE T SET A = 1";
    gDB().EjecutaConsultaRSQL(s, n, nada);
    EXPECT_EQ(gDB().gCnn().Errors().Count(), 1);
}

TEST_F(Guionado, AbrirRecordsetReconectaYAcota) {
    MensajesGrabados m;
    // A lost link, native 0 with SQL state 08S01. Unlike the 208 failure further down, it makes
    // AbrirRecordset reconnect.
    const auto enlace = [] { return Respuesta::Falla(0, "Communication link failure", "08S01"); };
    // Lost link: one reconnection, as gDB's user, and the query runs with no message.
    p.Responde("FROM T1", enlace());
    p.Responde("FROM T1", Respuesta::Filas({"A"}, {{1}}));
    ado::Recordset rs;
    QString s = "SELECT A FROM T1";
    gDB().AbrirRecordset(s, rs);
    EXPECT_EQ(rs.State(), ado::adStateOpen);
    EXPECT_TRUE(m.lista().isEmpty());
    EXPECT_EQ(p.aperturas().size(), 1);
    // The reopen uses gDB's stored user and password, set in SetUp.
    EXPECT_EQ(p.credenciales(), QStringList{"u/p"});
    // After the reconnection, the command timeout is expected to be 5.
    EXPECT_EQ(gDB().gCnn().CommandTimeout(), 5);
    EXPECT_TRUE(gDB().gOpenFlag);

    // Both reconnections fail: the handler shows the statement's error.
    p.Limpia();
    // Every open now fails. Two reconnections are tried (aperturas 2), then the box shows the
    // statement's link error rather than the connection error, and gOpenFlag ends false.
    p.Responde("FROM T2", enlace());
    p.FallaAlConectar({ErrorServidor(0, "Unable to connect", "08001")});
    m.Responde({3});
    s = "SELECT A FROM T2";
    gDB().AbrirRecordset(s, rs);
    EXPECT_EQ(rs.State(), ado::adStateClosed);
    EXPECT_EQ(p.aperturas().size(), 2);
    ASSERT_EQ(m.lista().size(), 1);
    EXPECT_EQ(m.lista()[0].texto, "Ha ocurrido el Siguiente Error (-2147467259) Communication link failure");
    EXPECT_TRUE(m.lista()[0].titulo.endsWith(" - AbrirRecordset Aviso al operador!!! "));
    EXPECT_FALSE(gDB().gOpenFlag);

    // Every reconnection works but the query keeps losing the link: bounded.
    p.FallaAlConectar({});
    gDB().ReintentaConectar();
    p.Limpia();
    p.Responde("FROM T3", enlace());
    m.Responde({3});
    s = "SELECT A FROM T3";
    gDB().AbrirRecordset(s, rs);
    // The retries are bounded: the statement runs once, plus once after each of three reopens, 1 +
    // 3 = 4 statements. One more box brings the total to 2.
    EXPECT_EQ(p.aperturas().size(), 3);
    EXPECT_EQ(p.sentencias().size(), 4);
    EXPECT_EQ(m.lista().size(), 2);

    // A missing table is not a lost link: Retry opens again, Ignore leaves it closed.
    p.Limpia();
    // A 208 does not count as a lost link, so no reopen is attempted and aperturas stays empty.
    // The box appears, and the scripted answer runs the statement again, which gets the second
    // answer.
    p.Responde("FROM T4", Respuesta::Falla(208, "Invalid object name 'T4'."));
    p.Responde("FROM T4", Respuesta::Filas({"A"}, {{1}}));
    m.Responde({4});
    s = "SELECT A FROM T4";
    gDB().AbrirRecordset(s, rs);
    EXPECT_EQ(rs.State(), ado::adStateOpen);
    EXPECT_TRUE(p.aperturas().isEmpty());
    // With the other scripted answer the recordset stays closed. T4 and T5 each add one box, 2 + 2
    // = 4.
    p.Responde("FROM T5", Respuesta::Falla(208, "Invalid object name 'T5'."));
    m.Responde({5});
    s = "SELECT A FROM T5";
    gDB().AbrirRecordset(s, rs);
    EXPECT_EQ(rs.State(), ado::adStateClosed);
    EXPECT_EQ(m.lista().size(), 4);
}

TEST_F(Guionado, ReintentaConectarRespuestas) {
    MensajesGrabados m;
    // Closed connection: the close error is skipped.
    gDB().gCnn().Close();
    // Reconnecting from an already closed connection still reopens it and shows no box.
    gDB().ReintentaConectar();
    EXPECT_TRUE(gDB().gOpenFlag);
    EXPECT_EQ(gDB().gCnn().State(), ado::adStateOpen);
    EXPECT_TRUE(m.lista().isEmpty());
    // A refused login goes to the handler: Ignore runs the last step, Abort does not.
    p.FallaAlConectar({ErrorServidor(18456, "Login failed for user 'u'.")});
    m.Responde({5, 3});
    gDB().ReintentaConectar();
    EXPECT_TRUE(gDB().gOpenFlag);
    EXPECT_EQ(gDB().gCnn().State(), ado::adStateClosed);
    gDB().ReintentaConectar();
    EXPECT_FALSE(gDB().gOpenFlag);
    ASSERT_EQ(m.lista().size(), 2);
    EXPECT_EQ(m.lista()[0].texto, "Ha ocurrido el Siguiente Error (-2147217843) Login failed for user 'u'.");
    // Unspecified failure: silent.
    p.FallaAlConectar({ErrorServidor(0, "Unable to connect", "08001")});
    gDB().ReintentaConectar();
    EXPECT_FALSE(gDB().gOpenFlag);
    EXPECT_EQ(m.lista().size(), 2);
}

TEST_F(Guionado, CadenasDeConexion) {
    LiberaBasesGlobales();
    // Each case gives server, password and extended properties, and expects the built string. A
    // '#' anywhere in the server selects the Oracle form, which uses the database name as Data
    // Source and drops the extended properties; gProveedor is still expected to read SQLOLEDB. A
    // password containing ';' or starting with a space is wrapped in double quotes.
    struct Caso {
        const char* servidor;
        const char* clave;
        const char* extendido;
        const char* cadena;
    } casos[] = {
        {"srv", "p", "", "PROVIDER=SQLOLEDB;Server=srv;Database =db;UId=u;Pwd=p;"},
        {"srv", "p", "Application Name=x;",
         "PROVIDER=SQLOLEDB;Server=srv;Database =db;UId=u;Pwd=p;Application Name=x;"},
        {"srv#", "p", "Application Name=x;", "Provider=OraOLEDB.Oracle.1;Data Source=db;User Id=u;Password=p;"},
        {"s#rv", "p", "", "Provider=OraOLEDB.Oracle.1;Data Source=db;User Id=u;Password=p;"},
        // Values that would break the string are quoted.
        {"srv", "a;Provider=X", "", "PROVIDER=SQLOLEDB;Server=srv;Database =db;UId=u;Pwd=\"a;Provider=X\";"},
        {"srv", " p", "", "PROVIDER=SQLOLEDB;Server=srv;Database =db;UId=u;Pwd=\" p\";"},
        {"srv#", "a;Provider=X", "", "Provider=OraOLEDB.Oracle.1;Data Source=db;User Id=u;Password=\"a;Provider=X\";"},
    };
    for (const Caso& c : casos) {
        // A fresh DB_Dll per case, so no field carries over from the previous one.
        DB_Dll db;
        db.gServidor = c.servidor;
        db.gDBName = "db";
        db.gUsuario = "u";
        db.gUserPassWord = c.clave;
        db.gExtended = c.extendido;
        // A string of only spaces counts as none, so the string is built from the fields. Only the
        // string is checked, not the open result.
        db.OpenServerADODB(false, 3, "  ", false, false);
        EXPECT_EQ(db.gConnString.toStdString(), std::string(c.cadena));
        EXPECT_EQ(db.gProveedor, "SQLOLEDB");
    }
    // Parsing the quoted strings back yields the whole password, so ";Provider=X" stays inside the
    // value.
    EXPECT_EQ(ado::CadenaConexion(casos[4].cadena).valor(QStringLiteral("Pwd")), "a;Provider=X");
    EXPECT_EQ(ado::CadenaConexion(casos[6].cadena).valor(QStringLiteral("Password")), "a;Provider=X");
    // Clears p's record so the open count below starts at zero.
    p.Limpia();
    // A given string is opened as it is.
    DB_Dll db;
    // A quiet open of a given string keeps it verbatim, sets the flag, marks administrator and
    // records one open.
    db.OpenServerADODB(false, 3, kCadena, false, false);
    EXPECT_EQ(db.gConnString, kCadena);
    EXPECT_TRUE(db.gOpenFlag);
    EXPECT_TRUE(db.gEsAdmin);
    EXPECT_EQ(p.aperturas().size(), 1);
    // Opening an open connection: closed and opened again.
    db.OpenServerADODB(false, 3, kCadena, false, true);
    EXPECT_TRUE(db.gOpenFlag);
    EXPECT_EQ(p.aperturas().size(), 2);
}

TEST_F(Guionado, ReaperturaYUbicacionDeCursor) {
    MensajesGrabados m;
    // Scripted answer in case a box appears; the checks below expect none on the reopen and
    // exactly one later.
    m.Responde({7});
    // An earlier statement left a provider error behind: opening the open connection again is
    // still the close-and-retry road, not the connection-error box with that old error.
    p.Responde("FROM NOEXISTE", Respuesta::Falla(208, "Invalid object name 'NOEXISTE'."));
    QString s = "SELECT * FROM NOEXISTE";
    int32_t n = 0;
    // Leaves a 208 error in gCnn's Errors before the reopen.
    gDB().EjecutaConsultaSQL(s, n);
    ASSERT_EQ(gDB().gCnn().Errors().Count(), 1);
    p.Limpia();
    gDB().OpenServerADODB(false, 3, kCadena, false, true);
    EXPECT_TRUE(m.lista().isEmpty());
    EXPECT_TRUE(gDB().gOpenFlag);
    EXPECT_EQ(gDB().gCnn().State(), ado::adStateOpen);
    EXPECT_EQ(p.aperturas().size(), 1);

    // A cursor location other than 2 or 3: silent, or the plain description box.
    for (const bool muestra : {false, true}) {
        DB_Dll db;
        db.OpenServerADODB(false, 1, kCadena, false, muestra);
        EXPECT_FALSE(db.gOpenFlag) << muestra;
        EXPECT_EQ(db.gCnn().State(), ado::adStateClosed) << muestra;
    }
    ASSERT_EQ(m.lista().size(), 1);
    EXPECT_EQ(m.lista()[0].estilo, 0);
    EXPECT_EQ(m.lista()[0].titulo, QString());
    EXPECT_FALSE(m.lista()[0].texto.isEmpty());
}

TEST_F(Guionado, DialogoDeConexion) {
    MensajesGrabados m;
    // A DB_Dll of its own, with fields set and independent of gDB. The dialog appears because the
    // first argument is true.
    DB_Dll db;
    db.gServidor = "SRV";
    db.gDBName = "base";
    db.gUsuario = "u";
    db.gUserPassWord = "p";
    // Cancel: nothing opened, flag false, even with a string given.
    AlDialogo([](frmAcceso& f) { f.bcCancelar->click(); });
    db.OpenServerADODB(true, 3, kCadena, false, true);
    EXPECT_FALSE(db.gOpenFlag);
    EXPECT_TRUE(p.aperturas().isEmpty());
    // gConnString keeps the string given, though nothing was opened.
    EXPECT_EQ(db.gConnString, kCadena);
    // No frmAcceso is left among the top-level widgets after cancelling.
    EXPECT_TRUE(qApp->topLevelWidgets().isEmpty() ||
                std::none_of(qApp->topLevelWidgets().begin(), qApp->topLevelWidgets().end(),
                             [](QWidget* w) { return qobject_cast<frmAcceso*>(w); }));

    // Accepted: the string is built from the dialog, replacing the one given.
    AlDialogo([](frmAcceso& f) {
        // Only the password is changed. Server, database and user come from db's fields, giving
        // Pwd=clave in the built string.
        f.TxtUserPassword->setText("clave");
        f.bcAceptar->click();
    });
    db.OpenServerADODB(true, 3, kCadena, false, true);
    EXPECT_TRUE(db.gOpenFlag);
    EXPECT_EQ(db.gConnString, "PROVIDER=SQLOLEDB;Server=SRV;Database =base;UId=u;Pwd=clave;");
    EXPECT_EQ(db.gProveedor, "SQLOLEDB");
    // Close and restore the password so the Oracle case starts from the stored values; Limpia
    // empties p's record.
    db.gCnn().Close();
    db.gUserPassWord = "p";
    p.Limpia();

    // ORACLE on "SRV" marks the server once; there is no Oracle client: the plain box.
    for (int vez = 0; vez < 2; ++vez) {
        // On both passes the platform box starts at index 0 and index 1 is chosen. The server ends
        // as "SRV#" both times, so the '#' is not appended twice. Each open fails with one plain
        // box, two in all.
        AlDialogo([](frmAcceso& f) {
            EXPECT_EQ(f.CboPlataformaDB->currentIndex(), 0);
            f.CboPlataformaDB->setCurrentIndex(1);
            f.bcAceptar->click();
        });
        // An empty string makes the connection string be built from the dialog's choices.
        db.OpenServerADODB(true, 3, "", false, true);
        EXPECT_EQ(db.gServidor, "SRV#");
        EXPECT_EQ(db.gProveedor, "OraOLEDB.Oracle.1");
        EXPECT_FALSE(db.gOpenFlag);
    }
    ASSERT_EQ(m.lista().size(), 2);
    EXPECT_EQ(m.lista()[0].estilo, 0);
    EXPECT_EQ(m.lista()[0].titulo, QString());
    EXPECT_TRUE(m.lista()[0].texto.startsWith("No se puede encontrar el proveedor"));

    // A refused login: the box with the first provider error; Yes shows the dialog filled with
    // the values used, and the edited values are opened.
    db.gServidor = "SRV";
    // Two provider errors on a refused login; the box reports only the first.
    p.FallaAlConectar({ErrorServidor(18456, "Login failed for user 'u'."), ErrorServidor(0, "otro", "01000")});
    m.Responde({6});
    // Checks that the dialog was filled with the values used, changes the user, and removes the
    // connection failure before accepting, so the reopen with UId=otro succeeds.
    AlDialogo([&](frmAcceso& f) {
        EXPECT_EQ(f.TxtServidor->text(), "SRV");
        EXPECT_EQ(f.TxtUserId->text(), "u");
        EXPECT_EQ(f.TxtDbName->text(), "base");
        f.TxtUserId->setText("otro");
        p.FallaAlConectar({});
        f.bcAceptar->click();
    });
    // First argument false: the dialog appears only because of the answer to the error box.
    db.OpenServerADODB(false, 3, "", false, true);
    EXPECT_TRUE(db.gOpenFlag);
    ASSERT_EQ(m.lista().size(), 3);
    // The third box overall; its title and style are fixed for the connection error box.
    EXPECT_EQ(m.lista()[2].titulo, " Error de Conexion a Base de Datos");
    EXPECT_EQ(m.lista()[2].estilo, 20);
    EXPECT_EQ(m.lista()[2].texto,
              " Estado de Sql: 28000\rNumero de Error: -2147217843\rDescripcion: Login failed for "
              "user 'u'.\rCodigo Nativo: 18456\r - Desea Intentarlo Nuevamente??? ");
    // The built string keeps the stored password p with the edited user.
    EXPECT_EQ(db.gConnString, "PROVIDER=SQLOLEDB;Server=SRV;Database =base;UId=otro;Pwd=p;");
    EXPECT_TRUE(p.aperturas().last().contains("UId=otro"));
}

TEST_F(Guionado, BaseLocalConContrasena) {
    // A Jet provider scripted to refuse every open with a password error.
    ProveedorGuionado jet(QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    jet.FallaAlConectar({ErrorServidor(0, "No es una contraseña válida.", "3031")});
    MensajesGrabados m;
    // The stored password is tried once, then reported.
    DB_Dll db;
    db.gProveedor = DB_Dll::pJETOLEDB40();
    db.gDBName = "/datos/base.mdb";
    db.gUsuario = "Admin";
    db.gUserPassWord = "mala";
    // With gIgnoraPassWord true, the stored password is used without asking. Two opens are
    // expected, the last adding "Jet OLEDB:Database Password" with that password.
    db.gIgnoraPassWord = true;
    db.OpenLocalADODB("", "User ID", "Password");
    ASSERT_EQ(jet.aperturas().size(), 2);
    EXPECT_EQ(db.gCnn().ConnectionString(),
              "PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source =/datos/base.mdb;User ID=Admin;Password=mala;"
              "Jet OLEDB:Database Password=mala;");
    ASSERT_EQ(m.lista().size(), 1);
    // The box text is the provider number and the description, in style 16, and gConnString stays
    // empty after the failure.
    EXPECT_EQ(m.lista()[0].texto, "-2147467259 No es una contraseña válida.");
    EXPECT_EQ(m.lista()[0].estilo, 16);
    EXPECT_TRUE(db.gConnString.isEmpty());

    // Asked password: masked prompt; a wrong one asks again; cancelling ends quietly.
    QList<std::optional<QString>> respuestas = {QStringLiteral("x;y"), std::nullopt};
    QStringList preguntas;
    // Replaces the input box. Every prompt must be masked, and each is logged as prompt|title.
    plataforma::FijaGanchoInputBox([&](const QString& prompt, const QString& titulo, const QString&, bool oculto) {
        EXPECT_TRUE(oculto);
        preguntas << prompt + "|" + titulo;
        return respuestas.takeFirst();
    });
    pruebas::Restaura gancho(plataforma::FijaGanchoInputBox);
    jet.Limpia();
    DB_Dll otra;
    otra.gProveedor = DB_Dll::pJETOLEDB40();
    otra.gDBName = "/datos/b.mdb";
    otra.gIgnoraPassWord = QStringLiteral("0");  // a zero in text is False: the user is asked
    // The open with the given string fails, then a prompt, then the open with "x;y" fails, then a
    // second prompt that is cancelled. That makes 2 prompts, 2 opens and no new box.
    otra.OpenLocalADODB("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/datos/b.mdb;", "", "");
    EXPECT_EQ(preguntas, QStringList({"ingrese el password:|Password Access", "ingrese el password:|Password Access"}));
    EXPECT_EQ(jet.aperturas().size(), 2);
    EXPECT_EQ(otra.gCnn().ConnectionString(),
              "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/datos/b.mdb; Jet OLEDB:Database Password=\"x;y\";");
    EXPECT_EQ(m.lista().size(), 1);
}

TEST_F(Guionado, CaminoOracle) {
    // An Oracle scripted provider; the '#' in gServidor selects the Oracle road in
    // OpenServerADODB.
    ProveedorGuionado ora(QStringLiteral("OraOLEDB.Oracle"));
    LiberaBasesGlobales();
    gDB().gServidor = "ORA#";
    gDB().gDBName = "XE";
    gDB().gUsuario = "u";
    gDB().gUserPassWord = "p";
    gDB().OpenServerADODB(false, 3, "", false, true);
    ASSERT_TRUE(gDB().gOpenFlag);
    // Non-administrator and an empty record, as in the fixture.
    gDB().gEsAdmin = false;
    ora.Limpia();
    // Scripts go through the splitter, never straight to Execute.
    QString s = "BEGIN TRANSACTION\r\nINSERT INTO T VALUES ('[a]')\r\nCOMMIT TRANSACTION\r\n";
    int32_t n = 0;
    gDB().EjecutaConsultaSQL(s, n);
    // The BEGIN and COMMIT lines become transaction calls and only the INSERT goes out, with the
    // brackets inside the literal intact. s is consumed down to blanks.
    EXPECT_EQ(ora.sentencias(), QStringList{"INSERT INTO T VALUES ('[a]')"});
    EXPECT_EQ(ora.transacciones(), QStringList({"Begin", "Commit"}));
    EXPECT_TRUE(s.trimmed().isEmpty());
    // Queries are rewritten when asked.
    ora.Limpia();
    ado::Recordset rs;
    s = "SELECT TOP 5 A FROM T";
    gDB().AbrirRecordset(s, rs);
    s = "SELECT TOP 5 A FROM T";
    gDB().AbrirRecordset(s, rs, nullptr, 0, 1, -1, false);
    // The default call rewrites TOP 5 into a ROWNUM filter, spacing included; passing false as the
    // last argument sends the query untouched.
    EXPECT_EQ(ora.sentencias(), QStringList({"SELECT  A FROM T  WHERE ROWNUM <= 5  ", "SELECT TOP 5 A FROM T"}));
    // A piece that fails ends the script and undoes the transaction the script began.
    ora.Limpia();
    // The second piece fails. Both inserts were sent, the transaction the script began is rolled
    // back, and the Oracle error number stays in Errors.
    ora.Responde("VALUES (2)", Respuesta::Falla(1, "ORA-00001: unique constraint violated", "23000"));
    s = "BEGIN TRANSACTION\r\nINSERT INTO T VALUES (1)\r\nINSERT INTO T VALUES (2)\r\nCOMMIT TRANSACTION\r\n";
    gDB().EjecutaConsultaSQL(s, n);
    EXPECT_EQ(ora.sentencias(), QStringList({"INSERT INTO T VALUES (1)", "INSERT INTO T VALUES (2)"}));
    EXPECT_EQ(ora.transacciones(), QStringList({"Begin", "Rollback"}));
    EXPECT_EQ(gDB().gCnn().Errors().Item(0).NativeError, 1);
    // The provider's lone "no result" notice is cleared after a script; with another entry
    // beside it, both stay.
    for (const int entradas : {1, 2}) {
        QVector<ado::Error> aviso(entradas);
        aviso[0].Number = 265929;
        if (entradas == 2) aviso[1].Number = plataforma::kErrFallo;
        const QString aviso_sql = QStringLiteral("AVISO_%1").arg(entradas);
        ora.Responde(aviso_sql, Respuesta::Falla(aviso));
        plataforma::SinError([&] { gDB().gCnn().Execute(aviso_sql); });
        // Errors must hold exactly the scripted entries before the script runs, so what the script
        // clears is known.
        ASSERT_EQ(gDB().gCnn().Errors().Count(), entradas);
        s = "INSERT INTO T VALUES (3)";
        gDB().EjecutaConsultaSQL(s, n);
        EXPECT_EQ(gDB().gCnn().Errors().Count(), entradas == 1 ? 0 : 2);
    }
    // Columns are taken as present on Oracle.
    gDB().gProveedor = "OraOLEDB.Oracle.1";
    EXPECT_TRUE(gDB().ExisteCampoDB("T", "NOEXISTE"));
}

TEST_F(Guionado, CamposYTablas) {
    MensajesGrabados m;
    // A scripted catalog of one table and two columns, one stored with spaces and mixed case.
    p.FijaTablas({"MA_CUENTAS"});
    p.FijaColumnas("MA_CUENTAS", {"CODIGO", " Nombre "});
    // Table names are matched after trimming and regardless of case; " Nombre " matches NOMBRE the
    // same way.
    EXPECT_TRUE(gDB().ExisteTablaDB(" ma_cuentas "));
    EXPECT_FALSE(gDB().ExisteTablaDB("OTRA"));
    EXPECT_TRUE(gDB().ExisteCampoDB("MA_CUENTAS", "NOMBRE"));
    EXPECT_FALSE(gDB().ExisteCampoDB("MA_CUENTAS", "ACTIVO"));
    p.Limpia();
    // A NOT NULL column with a default gets a constraint named DF_<table>_<column> and DEFAULT
    // (1); a nullable one gets no default. Both are added under dbo., with exact spacing.
    gDB().AddField("MA_CUENTAS", "ACTIVO", "bit", false, 1);
    gDB().AddField("T", "C", "bit", true);
    EXPECT_EQ(p.sentencias(), QStringList({"ALTER TABLE dbo.MA_CUENTAS ADD ACTIVO bit Not Null  CONSTRAINT "
                                           "DF_MA_CUENTAS_ACTIVO DEFAULT (1)",
                                           "ALTER TABLE dbo.T ADD C bit Null "}));
    p.Limpia();
    // VerCampoDB returns true in all three calls. A missing table and an existing column send
    // nothing; a new column is added with a nullable ALTER TABLE.
    EXPECT_TRUE(gDB().VerCampoDB("NOEXISTE", "C", true, "int", true));
    EXPECT_TRUE(gDB().VerCampoDB("MA_CUENTAS", "CODIGO", true, "int", true));
    EXPECT_TRUE(p.sentencias().isEmpty());
    EXPECT_TRUE(gDB().VerCampoDB("MA_CUENTAS", "NUEVO", true, "int", true));
    EXPECT_EQ(p.sentencias(), QStringList{"ALTER TABLE dbo.MA_CUENTAS ADD NUEVO int Null "});
    EXPECT_TRUE(m.lista().isEmpty());
}
