// The signing module and libcrypto are loaded by the first certificate test, not at start.
#include "certificate/wsfe/firma_cms.h"
#include "platform/proceso.h"
#include "tests/support/apoyo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

bool Cargada(const char* nombre) {
    QFile f(QStringLiteral("/proc/self/maps"));
    return f.open(QIODevice::ReadOnly) && f.readAll().contains(nombre);
}

// Changes the current folder for the life of the object.
class CarpetaActual {
public:
    explicit CarpetaActual(const QString& c) : antes_(QDir::currentPath()) { QDir::setCurrent(c); }
    ~CarpetaActual() { QDir::setCurrent(antes_); }

private:
    QString antes_;
};

}  // namespace

// A copy of the module where someone else could have put or changed it is not loaded, neither
// straight nor through a link from a folder of this user; a missing module or one of another
// version is a clear failure.
TEST(ModuloFirma, NoCargaUnaCopiaQueOtrosPuedenCambiar) {
    QTemporaryDir d;
    const QString abierta = d.filePath(QStringLiteral("abierta")), propia = d.filePath(QStringLiteral("propia"));
    ASSERT_TRUE(QDir().mkdir(abierta) && QDir().mkdir(propia));
    ASSERT_EQ(::chmod(QFile::encodeName(abierta).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(propia).constData(), 0755), 0);
    const QString copia = abierta + QStringLiteral("/libcertificado_firma.so");
    ASSERT_TRUE(QFile::copy(QStringLiteral(MODULO_FIRMA), copia));
    const QString enlace = propia + QStringLiteral("/libcertificado_firma.so");
    ASSERT_TRUE(QFile::link(copia, enlace));
    const QString otraVersion = propia + QStringLiteral("/otra_version.so");
    ASSERT_TRUE(QFile::copy(QStringLiteral(MODULO_OTRA_VERSION), otraVersion));

    const struct {
        QString lugar;
        QString motivo;
    } casos[] = {
        {copia, copia + QStringLiteral(": otros usuarios pueden modificarlo")},
        {enlace, enlace + QStringLiteral(": otros usuarios pueden modificarlo")},
        {propia + QStringLiteral("/no-hay.so"), QStringLiteral("libcertificado_firma.so.")},
        // Its table may not even have the entries this program calls.
        {otraVersion, otraVersion + QStringLiteral(": versión distinta")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.lugar.toStdString());
        wsfe::FijaLugaresModuloFirma({c.lugar});
        pruebas::Restaura lugares(wsfe::FijaLugaresModuloFirma);
        wsfe::Credencial credencial;
        QString error;
        EXPECT_FALSE(
            credencial.Carga(d.filePath(QStringLiteral("c.pem")), d.filePath(QStringLiteral("k.pem")), &error));
        EXPECT_TRUE(error.startsWith(QStringLiteral("No se pudo cargar el módulo de firma"))) << error.toStdString();
        EXPECT_TRUE(error.endsWith(c.motivo)) << error.toStdString();
        // Nothing else works without it, and nothing fails worse.
        EXPECT_TRUE(credencial.Huella().isEmpty());
        EXPECT_TRUE(credencial.Firma("x", &error).isEmpty());
        EXPECT_EQ(error, QStringLiteral("No se pudo firmar el pedido de acceso: no hay certificado cargado."));
        EXPECT_FALSE(Cargada("libcertificado_firma.so"));
        EXPECT_FALSE(Cargada("libcrypto.so"));
    }
}

TEST(ModuloFirma, SeCargaAlPrimerUsoYFirma) {
    // This program does not link libcrypto: only the module brings it.
    EXPECT_FALSE(Cargada("libcrypto.so"));
    EXPECT_FALSE(Cargada("libcertificado_firma.so"));

    QTemporaryDir d;
    plataforma::OpcionesProceso op;
    op.carpeta = d.path();
    const auto r = plataforma::EjecutaYEspera(QStringLiteral("openssl"),
                                              {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "k.pem",
                                               "-out", "c.pem", "-days", "1", "-subj", "/CN=x"},
                                              op);
    ASSERT_TRUE(r.exito()) << r.salida.toStdString();

    // A copy planted in the current folder is not the one loaded.
    ASSERT_TRUE(QFile::copy(QStringLiteral(MODULO_FIRMA), d.filePath(QStringLiteral("libcertificado_firma.so"))));
    wsfe::Credencial c;
    QString error;
    {
        CarpetaActual aqui(d.path());
        EXPECT_FALSE(c.Carga(d.filePath(QStringLiteral("no-hay.crt")), d.filePath(QStringLiteral("k.pem")), &error));
    }
    EXPECT_TRUE(error.startsWith(QStringLiteral("No se pudo leer el certificado"))) << error.toStdString();
    EXPECT_TRUE(Cargada("libcertificado_firma.so"));
    EXPECT_TRUE(Cargada("libcrypto.so"));
    EXPECT_FALSE(Cargada(qPrintable(d.path()))) << "the planted copy was loaded";

    error.clear();
    ASSERT_TRUE(c.Carga(d.filePath(QStringLiteral("c.pem")), d.filePath(QStringLiteral("k.pem")), &error))
        << error.toStdString();
    EXPECT_EQ(c.Huella().size(), 64);
    const QByteArray firma = c.Firma("<loginTicketRequest/>", &error);
    EXPECT_FALSE(firma.isEmpty()) << error.toStdString();
    EXPECT_TRUE(firma.contains("<loginTicketRequest/>"));  // attached content
}
