// Values in connection strings: what is written is read back whole, and a value never adds keys.
#include "foundation/data/ado/ado.h"
#include "foundation/data/ado/cadena.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ado;

TEST(CadenaConexion, ValorCitadoSeLeeEntero) {
    const QString valores[] = {
        QStringLiteral("\tclave"),       QStringLiteral("clave\t"),   QStringLiteral("\u00A0clave"),
        QStringLiteral("clave\u00A0"),   QStringLiteral("clave\r\n"), QStringLiteral("\nclave"),
        QStringLiteral(" a;b "),         QStringLiteral("normal"),    QStringLiteral("\"q\" "),
        QStringLiteral("\u3000x\u2003"),
    };
    for (const QString& v : valores) {
        SCOPED_TRACE(v.toStdString());
        const CadenaConexion c(QStringLiteral("Provider=SQLOLEDB;Pwd=") + CitaValor(v) + QStringLiteral(";UId=u;"));
        EXPECT_EQ(c.valor(QStringLiteral("Pwd")), v);
        EXPECT_EQ(c.valor(QStringLiteral("UId")), QStringLiteral("u"));
    }
}

TEST(CadenaConexion, LlavesSoloBienFormadas) {
    const struct {
        const char* valor;
        bool bien;
    } casos[] = {
        {"{SQL Server}", true},
        {"{a}}b}", true},
        {"{}", true},
        {"{a}}}}b}", true},
        {"{a};DRIVER=/tmp/x.so;{b}", false},
        {"{a}b}", false},
        {"{a}}}", true},
        {"{a}}", false},  // the last brace is half of an escaped pair: never closed
        {"{a}}}b}", false},
        {"{", false},
        {"}", false},
        {"a}", false},
        {"{a", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor);
        EXPECT_EQ(LlavesBienFormadas(QString::fromUtf8(c.valor)), c.bien);
    }
}

// On the generic ODBC road a password shaped like braces must not smuggle a DRIVER key in:
// the marker library is never loaded, whether the password comes in the string or in Open.
TEST(ProveedorOdbc, ClaveConLlavesNoCargaOtraBiblioteca) {
    const QString controlador = QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so");
    if (!QFileInfo::exists(controlador)) GTEST_SKIP() << "sin el controlador ODBC de SQLite";
    QTemporaryDir d;
    const QString marca = d.path() + QStringLiteral("/marca");
    qputenv("MARCA_ODBC", QFile::encodeName(marca));
    const QString clave = QStringLiteral("{a};DRIVER=%1;{b}").arg(QStringLiteral(BIBLIOTECA_MARCADOR));
    const QString base = QStringLiteral("Provider=MSDASQL;Driver=") + controlador + QStringLiteral(";Database=") +
                         d.path() + QStringLiteral("/b.db;");
    const struct {
        QString cadena;
        QString clave;
    } casos[] = {
        {base + QStringLiteral("Pwd=") + CitaValor(clave) + u';', QString()},
        {base + QStringLiteral("Pwd=;"), clave},
        {base, clave},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cadena.toStdString());
        Connection cn;
        try {
            cn.Open(c.cadena, QStringLiteral("u"), c.clave);
        } catch (const plataforma::ErrorApp&) {}
        EXPECT_FALSE(QFileInfo::exists(marca));
        QFile::remove(marca);
    }
    qunsetenv("MARCA_ODBC");
}
