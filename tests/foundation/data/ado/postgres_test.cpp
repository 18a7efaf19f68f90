// A real server on loopback through the generic ODBC road: a connection the server drops
// fails on its next statement with a link error, and reopening brings it back.
#include <gtest/gtest.h>

#include "foundation/data/ado/ado.h"

#include <QDate>
#include <QDateTime>
#include "servidor_pg.h"

namespace {

[[maybe_unused]] const bool registrado = pruebas::RegistraServidorDelPrograma();

}  // namespace

TEST(Postgres, ConexionCortadaPorElServidorYReconexion) {
    ASSERT_TRUE(pruebas::ServidorDelPrograma()->ok()) << pruebas::ServidorDelPrograma()->error().toStdString();
    ado::Connection c;
    c.Open(pruebas::ServidorDelPrograma()->cadenaAdo());
    c.Execute("CREATE TABLE articulos (codigo varchar(20) PRIMARY KEY, precio double precision)");
    int32_t n = 0;
    c.Execute("INSERT INTO articulos VALUES ('A1', 1.5), ('A2', 2.5)", &n);
    EXPECT_EQ(n, 2);

    EXPECT_GE(pruebas::ServidorDelPrograma()->TerminaConexiones(), 1);
    try {
        c.Execute("SELECT count(*) FROM articulos");
        ADD_FAILURE() << "la sentencia corrió en una conexión cortada";
    } catch (const plataforma::ErrorApp& e) {
        EXPECT_EQ(e.numero(), plataforma::kErrFallo);
    }
    ASSERT_GE(c.Errors().Count(), 1);
    // the server says why it hung up (57P01), or the driver that the link is gone (08xxx)
    const QString estado = c.Errors()[0].SQLState;
    EXPECT_TRUE(estado == "57P01" || estado.startsWith("08")) << estado.toStdString();
    EXPECT_EQ(c.Errors()[0].Number, plataforma::kErrFallo);

    EXPECT_EQ(c.Errors()[0].Source, "Proveedor ODBC");

    // what reconnecting does: close, open the same string, run the statement again
    c.Close();
    c.Open(c.ConnectionString());
    EXPECT_EQ(c.Errors().Count(), 0);
    ado::Recordset rs;
    rs.Open("SELECT codigo, precio FROM articulos ORDER BY codigo", &c);
    ASSERT_FALSE(rs.EOF_());
    EXPECT_EQ(rs.Fields("CODIGO").Value().toString(), "A1");
    EXPECT_EQ(rs.Fields("codigo").Type(), ado::adVarWChar);
    EXPECT_EQ(rs.Fields("codigo").DefinedSize(), 20);
    EXPECT_DOUBLE_EQ(rs.Fields("precio").Value().toDouble(), 1.5);
    rs.MoveNext();
    EXPECT_EQ(rs.Fields(0).Value().toString(), "A2");
    rs.MoveNext();
    EXPECT_TRUE(rs.EOF_());
}

TEST(Postgres, ErroresDelServidorUnoPorRegistro) {
    ASSERT_TRUE(pruebas::ServidorDelPrograma()->ok()) << pruebas::ServidorDelPrograma()->error().toStdString();
    ado::Connection c;
    c.Open(pruebas::ServidorDelPrograma()->cadenaAdo());
    try {
        c.Execute("SELECT * FROM no_existe");
        ADD_FAILURE();
    } catch (const plataforma::ErrorApp& e) {
        EXPECT_EQ(e.numero(), plataforma::kErrNoTabla);
    }
    EXPECT_EQ(c.Errors()[0].SQLState, "42P01");
    // wide text read in several pieces comes back whole
    const QString largo = QString("ñá").repeated(1500) + "fin";
    c.Execute("CREATE TABLE textos (t text)");
    c.Execute("INSERT INTO textos VALUES ('" + largo + "'), ('corto')");
    ado::Recordset rs;
    rs.Open("SELECT t FROM textos ORDER BY length(t) DESC", &c);
    ASSERT_FALSE(rs.EOF_());
    EXPECT_EQ(rs.Fields("t").Value().toString(), largo);
    rs.MoveNext();
    EXPECT_EQ(rs.Fields("t").Value().toString(), "corto");
}

// An empty user in the string is filled in by the one given to Open.
TEST(Postgres, UsuarioVacioDeLaCadenaLoDaElOpen) {
    ASSERT_TRUE(pruebas::ServidorDelPrograma()->ok()) << pruebas::ServidorDelPrograma()->error().toStdString();
    QString cadena = pruebas::ServidorDelPrograma()->cadenaAdo();
    ASSERT_EQ(cadena.count("Uid=postgres;"), 1);
    cadena.replace("Uid=postgres;", "Uid=;");
    ado::Connection c;
    try {
        c.Open(cadena, "postgres", "");
        EXPECT_EQ(c.Execute("SELECT current_user")->Fields(0).Value().toString(), "postgres");
    } catch (const plataforma::ErrorApp& e) {
        ADD_FAILURE() << e.registro().descripcion.toStdString();
    }
}

// CommandTimeout counts seconds on the ODBC road too: a statement of a second and a half runs
// under a limit of 3 and is stopped by a limit of 1.
TEST(Postgres, LimiteDeLaSentenciaEnSegundos) {
    ASSERT_TRUE(pruebas::ServidorDelPrograma()->ok()) << pruebas::ServidorDelPrograma()->error().toStdString();
    const struct {
        int limite;
        bool corre;
    } casos[] = {{3, true}, {1, false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.limite);
        ado::Connection cn;
        cn.Open(pruebas::ServidorDelPrograma()->cadenaAdo());
        cn.setCommandTimeout(c.limite);
        int32_t error = 0;
        try {
            cn.Execute("SELECT pg_sleep(1.5)");
        } catch (const plataforma::ErrorApp& e) {
            error = e.numero();
        }
        EXPECT_EQ(error == 0, c.corre);
        // the connection goes on afterwards
        EXPECT_EQ(cn.Execute("SELECT 7")->Fields(0).Value().toInt(), 7);
    }
}

// A second BeginTrans does nothing: a nested caller gets no error, and the one transaction open
// is ended by the first commit or rollback.
TEST(Postgres, SegundoBeginTransNoHaceNada) {
    ASSERT_TRUE(pruebas::ServidorDelPrograma()->ok()) << pruebas::ServidorDelPrograma()->error().toStdString();
    ado::Connection c;
    c.Open(pruebas::ServidorDelPrograma()->cadenaAdo());
    c.Execute("CREATE TABLE anidada (n integer)");
    c.Execute("INSERT INTO anidada VALUES (1), (2), (3)");
    auto cuenta = [&] { return c.Execute("SELECT count(*) FROM anidada")->Fields(0).Value().toInt(); };
    c.BeginTrans();
    c.Execute("DELETE FROM anidada WHERE n = 1");
    EXPECT_NO_THROW(c.BeginTrans());
    c.Execute("DELETE FROM anidada WHERE n = 2");
    c.RollbackTrans();
    EXPECT_EQ(cuenta(), 3);
    // nothing is left open: what follows is written at once
    EXPECT_NO_THROW(c.RollbackTrans());
    c.Execute("DELETE FROM anidada WHERE n = 3");
    ado::Connection otra;
    otra.Open(pruebas::ServidorDelPrograma()->cadenaAdo());
    EXPECT_EQ(otra.Execute("SELECT count(*) FROM anidada")->Fields(0).Value().toInt(), 2);
}

// A date-only column comes back as a date, not as a date and time at midnight; a date and time
// keeps its time.
TEST(Postgres, FechaSolaEsFecha) {
    ASSERT_TRUE(pruebas::ServidorDelPrograma()->ok()) << pruebas::ServidorDelPrograma()->error().toStdString();
    ado::Connection c;
    c.Open(pruebas::ServidorDelPrograma()->cadenaAdo());
    c.Execute("CREATE TABLE fechas (n integer, f date, fh timestamp)");
    c.Execute("INSERT INTO fechas VALUES (1, '2024-03-15', '2024-03-15 10:20:30'), (2, NULL, NULL)");
    ado::Recordset rs;
    rs.Open("SELECT f, fh FROM fechas ORDER BY n", &c);
    ASSERT_FALSE(rs.EOF_());
    EXPECT_EQ(rs.Fields("f").Type(), ado::adDBDate);
    const QVariant f = rs.Fields("f").Value();
    EXPECT_EQ(f.typeId(), QMetaType::QDate) << f.typeName();
    EXPECT_EQ(f.toDate(), QDate(2024, 3, 15));
    const QVariant fh = rs.Fields("fh").Value();
    EXPECT_EQ(fh.typeId(), QMetaType::QDateTime) << fh.typeName();
    EXPECT_EQ(fh.toDateTime(), QDateTime(QDate(2024, 3, 15), QTime(10, 20, 30)));
    rs.MoveNext();
    ASSERT_FALSE(rs.EOF_());
    EXPECT_TRUE(rs.Fields("f").Value().isNull());
}
