// The CUIT check and the command-file texts, without widgets.
#include "certificate/generacion.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(ValidaCuit, Tabla) {
    struct Caso {
        const char* texto;
        bool valido;
    } casos[] = {
        {"20123456786", true},
        {"20-12345678-6", true},
        {"20/12345678/6", true},
        {"  20-12345678-6  ", true},
        {"2 0 1 2 3 4 5 6 7 8 6", true},
        {"30-70707070-7", false},   // wrong check digit for these ten
        {"2012345678", false},      // 10 digits
        {"201234567860", false},    // 12 digits (a 12th digit would weigh 0)
        {"20123456785", false},     // wrong check digit
        {"2012345678.6", false},
        {"20.12345678.6", false},   // dots are not separators
        {"ABCDEFGHIJK", false},
        {"0$(touch pw)", false},    // digit sum 0, 12 characters
        {"0';touch pw;'", false},
        {"0\"&touch pw&\"", false},
        {"", false},
        {"２0123456786", false},    // a full-width digit is not a digit
    };
    for (const Caso& c : casos) EXPECT_EQ(ValidaCuit(QString::fromUtf8(c.texto)), c.valido) << c.texto;
    EXPECT_EQ(certificado::DigitosCuit(QStringLiteral(" 20/12345678-6 ")), QStringLiteral("20123456786"));
    EXPECT_EQ(certificado::DigitosCuit(QStringLiteral("20123456785")), QString());
}

TEST(ArchivosDeComandos, TextosExactosYCitados) {
    EXPECT_EQ(certificado::TextoGeneraKey(QStringLiteral("/home/u/OpenSSL")),
              QByteArray("cd '/home/u/OpenSSL'\nopenssl genrsa -out privada.key 2048\n"));
    EXPECT_EQ(certificado::TextoGeneraCsr(QStringLiteral("/home/u/OpenSSL"), QStringLiteral("20123456786")),
              QByteArray("cd '/home/u/OpenSSL'\nopenssl req -new -key privada.key -subj "
                         "'/C=AR/O=EMPRESA/CN=FACTURACION/serialNumber=CUIT 20123456786' -out clave.csr\n"));
    // A folder with shell characters stays one quoted word.
    EXPECT_EQ(certificado::TextoGeneraKey(QStringLiteral("/tmp/a'b $(x) &c")),
              QByteArray("cd '/tmp/a'\\''b $(x) &c'\nopenssl genrsa -out privada.key 2048\n"));
}

TEST(ArchivosDeComandos, CarpetaDeResultado) {
    struct Caso {
        const char* ruta;
        const char* carpeta;
    } casos[] = {
        {"/usr/bin", "/usr/bin"},
        {"/opt/ssl/openssl", "/opt/ssl"},
        {"/opt/ssl/OPENSSL.EXE", "/opt/ssl"},
        {"/opt/openssl/bin", "/opt/openssl/bin"},  // only a trailing component goes
        {"/opt/openssl", "/opt"},
        {"/openssl", "/"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(certificado::CarpetaDeResultado(QString::fromUtf8(c.ruta)), QString::fromUtf8(c.carpeta)) << c.ruta;
}

}  // namespace
