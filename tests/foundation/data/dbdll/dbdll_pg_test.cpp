// A connection that a real server on loopback drops comes back through ReintentaConectar,
// and the query then runs with no message and nothing lost.
#include "foundation/data/db_dll.h"
#include "servidor_pg.h"
#include "tests/support/apoyo.h"

#include <gtest/gtest.h>

namespace {

[[maybe_unused]] const bool registrado = pruebas::RegistraServidorDelPrograma([] { LiberaBasesGlobales(); });

}  // namespace

TEST(PostgresDbDll, ConexionCortadaSeRecupera) {
    ASSERT_TRUE(pruebas::ServidorDelPrograma()->ok()) << pruebas::ServidorDelPrograma()->error().toStdString();
    pruebas::MensajesGrabados m;
    DB_Dll& db = gDB();
    db.OpenServerADODB(false, 3, pruebas::ServidorDelPrograma()->cadenaAdo(), false, true);
    ASSERT_TRUE(db.gOpenFlag);
    int32_t n = 0;
    QString s = "CREATE TABLE articulos (codigo varchar(20) PRIMARY KEY, descripcion varchar(40))";
    db.EjecutaConsultaSQL(s, n);
    s = "INSERT INTO articulos VALUES ('A1', 'Tuerca'), ('A2', 'Tornillo')";
    db.EjecutaConsultaSQL(s, n);
    EXPECT_EQ(n, 2);

    ASSERT_GE(pruebas::ServidorDelPrograma()->TerminaConexiones(), 1);
    ado::Recordset rs;
    s = "SELECT codigo, descripcion FROM articulos ORDER BY codigo";
    db.AbrirRecordset(s, rs);
    ASSERT_EQ(rs.State(), ado::adStateOpen);
    EXPECT_TRUE(db.gOpenFlag);
    EXPECT_TRUE(m.lista().isEmpty());
    QStringList codigos;
    for (; !rs.EOF_(); rs.MoveNext()) codigos << rs.Fields("CODIGO").Value().toString();
    EXPECT_EQ(codigos, QStringList({"A1", "A2"}));
    db.CierraRecordset(&rs);
    EXPECT_EQ(db.gCnn().CommandTimeout(), 5);

    // Statements run on the reopened connection as well, and nothing was lost.
    s = "INSERT INTO articulos VALUES ('A3', 'Arandela')";
    db.EjecutaConsultaSQL(s, n);
    EXPECT_EQ(db.gCnn().Errors().Count(), 0);
    s = "SELECT count(*) AS n FROM articulos";
    db.AbrirRecordset(s, rs);
    ASSERT_EQ(rs.State(), ado::adStateOpen);
    EXPECT_EQ(rs.Fields("n").Value().toInt(), 3);
    EXPECT_TRUE(m.lista().isEmpty());
}
