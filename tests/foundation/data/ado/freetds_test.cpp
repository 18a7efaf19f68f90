// The SQL Server road against a closed loopback port: the real driver's diagnostics.
#include <QHostAddress>
#include <QTcpServer>
#include <gtest/gtest.h>

#include "foundation/data/ado/ado.h"
#include "foundation/data/ado/odbc.h"

TEST(FreeTds, PuertoCerradoDaErrorDeConexionConEstadoYNativo) {
    int puerto = 0;
    {
        QTcpServer s;  // a port that was free a moment ago and is closed now
        ASSERT_TRUE(s.listen(QHostAddress::LocalHost, 0));
        puerto = s.serverPort();
    }
    ado::Connection c;
    c.setCursorLocation(ado::adUseClient);
    const QString cadena =
        QStringLiteral("PROVIDER=SQLOLEDB;Server=127.0.0.1,%1;Database =base;UId=sa;Pwd=NoMostrar;").arg(puerto);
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

TEST(FreeTds, TraduccionDeLaCadena) {
    struct Caso {
        const char* cadena;
        const char* usuario;
        const char* clave;
        const char* odbc;  // without the leading DRIVER=
    };
    const Caso casos[] = {
        {"PROVIDER=SQLOLEDB;Server=srv;Database =ventas;UId=u;Pwd=p;", "", "",
         "SERVER=srv;DATABASE=ventas;UID=u;PWD=p;TDS_Version=7.4;ClientCharset=UTF-8;"},
        {"Provider=SQLOLEDB.1;Data Source=tcp:10.1.1.1,1500;Initial Catalog=b;User ID=u;Password=p;Application "
         "Name=App",
         "", "", "SERVER=10.1.1.1;PORT=1500;DATABASE=b;UID=u;PWD=p;APP=App;TDS_Version=7.4;ClientCharset=UTF-8;"},
        {"Provider=SQLNCLI11;Server=(local)\\SQLEXPRESS;Trusted_Connection=yes", "", "",
         "SERVER=127.0.0.1\\SQLEXPRESS;Trusted_Connection=Yes;TDS_Version=7.4;ClientCharset=UTF-8;"},
        // the string's own credentials win; the arguments fill in what it lacks
        {"Provider=SQLOLEDB;Server=.;UId=propio;", "otro", "clave del open",
         "SERVER=127.0.0.1;UID=propio;PWD=clave del open;TDS_Version=7.4;ClientCharset=UTF-8;"},
        {"Provider=SQLOLEDB;Server=s;UId=u;Pwd=\"a;b}c\";", "", "",
         "SERVER=s;UID=u;PWD={a;b}}c};TDS_Version=7.4;ClientCharset=UTF-8;"},
        // white space at a password's edge other than a blank is kept by quoting too
        {"Provider=SQLOLEDB;Server=s;UId=u;", "", "\tclave\xc2\xa0",
         "SERVER=s;UID=u;PWD={\tclave\xc2\xa0};TDS_Version=7.4;ClientCharset=UTF-8;"},
        // a value that starts a brace is braced itself, or the driver would read inside it
        {"Provider=SQLOLEDB;Server=s;UId=u;", "", "{clave",
         "SERVER=s;UID=u;PWD={{clave};TDS_Version=7.4;ClientCharset=UTF-8;"},
        // integrated security turned off by "no" or "false": the user and password go
        {"Provider=SQLOLEDB;Server=s;Integrated Security=no;UId=u;Pwd=p", "", "",
         "SERVER=s;UID=u;PWD=p;TDS_Version=7.4;ClientCharset=UTF-8;"},
        {"Provider=SQLOLEDB;Server=s;Integrated Security=False;UId=u;Pwd=p", "", "",
         "SERVER=s;UID=u;PWD=p;TDS_Version=7.4;ClientCharset=UTF-8;"},
        {"Provider=SQLOLEDB;Server=s;UId=u;", "", "clave\n",
         "SERVER=s;UID=u;PWD={clave\n};TDS_Version=7.4;ClientCharset=UTF-8;"},
    };
    for (const Caso& c : casos) {
        const QString odbc = ado::CadenaFreeTds(ado::CadenaConexion(c.cadena), c.usuario, c.clave);
        ASSERT_TRUE(odbc.startsWith("DRIVER=")) << odbc.toStdString();
        EXPECT_EQ(odbc.mid(odbc.indexOf(';') + 1), QString(c.odbc)) << c.cadena;
    }
}

TEST(FreeTds, ServidorQueNoRespondeAgotaLaEsperaDeConexion) {
    QTcpServer mudo;  // takes the connection and never answers
    ASSERT_TRUE(mudo.listen(QHostAddress::LocalHost, 0));
    ado::Connection c;
    const QString cadena =
        QStringLiteral("Provider=SQLOLEDB;Server=127.0.0.1,%1;UId=sa;Pwd=x;Connect Timeout=1;").arg(mudo.serverPort());
    int32_t numero = 0;
    try {
        c.Open(cadena);
    } catch (const plataforma::ErrorApp& e) {
        numero = e.numero();
    }
    // a login that times out is a connection failure, not a statement timeout
    EXPECT_EQ(numero, plataforma::kErrFallo);
    ASSERT_GE(c.Errors().Count(), 1);
    for (int i = 0; i < c.Errors().Count(); ++i) {
        SCOPED_TRACE(c.Errors()[i].SQLState.toStdString() + " " + c.Errors()[i].Description.toStdString());
        EXPECT_EQ(c.Errors()[i].Number, plataforma::kErrFallo);
    }
}
