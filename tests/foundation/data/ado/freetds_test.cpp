// The SQL Server road against a closed loopback port: the real driver's diagnostics.
#include <QHostAddress>
#include <QTcpServer>
#include <gtest/gtest.h>

#include "foundation/data/ado/ado.h"

TEST(FreeTds, PuertoCerradoDaErrorDeConexionConEstadoYNativo) {
    int puerto = 0;
    {
        QTcpServer s;  // a port that was free a moment ago and is closed now
        ASSERT_TRUE(s.listen(QHostAddress::LocalHost, 0));
        puerto = s.serverPort();
    }
    ado::Connection c;
    c.setCursorLocation(ado::adUseClient);
    const QString cadena = QStringLiteral("PROVIDER=SQLOLEDB;Server=127.0.0.1,%1;Database =base;UId=sa;Pwd=NoMostrar;")
                               .arg(puerto);
    try {
        c.Open(cadena);
        ADD_FAILURE() << "abrió";
    } catch (const plataforma::ErrorApp& e) {
        EXPECT_EQ(e.numero(), plataforma::kErrFallo);
        EXPECT_FALSE(e.registro().descripcion.contains("NoMostrar"));
    }
    ASSERT_GE(c.Errors().Count(), 1);
    const ado::Error& e = c.Errors()[0];
    EXPECT_EQ(e.SQLState.size(), 5);
    EXPECT_TRUE(e.SQLState.startsWith("08")) << e.SQLState.toStdString();
    EXPECT_NE(e.NativeError, 0);
    EXPECT_FALSE(e.Description.isEmpty());
    EXPECT_FALSE(e.Description.startsWith("["));
    EXPECT_EQ(e.Source, "Proveedor SQL Server");
    for (int i = 0; i < c.Errors().Count(); ++i) EXPECT_FALSE(c.Errors()[i].Description.contains("NoMostrar"));
    EXPECT_EQ(c.State(), ado::adStateClosed);
    EXPECT_EQ(c.ConnectionString(), cadena);
}
