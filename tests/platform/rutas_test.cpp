#include "platform/rutas.h"
#include "platform/texto.h"
#include "tests/support/apoyo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace plataforma;

TEST(Rutas, AgregaBarraDejaUnaSola) {
    struct Caso { const char* en; const char* sale; } casos[] = {
        {"", "/"}, {"/", "/"}, {"/tmp", "/tmp/"}, {"/tmp/", "/tmp/"}, {"/tmp//", "/tmp/"},
        {"C:\\datos\\", "C:\\datos/"}, {"a\\/\\", "a/"},
    };
    for (const auto& c : casos) EXPECT_EQ(AgregaBarra(QString::fromUtf8(c.en)), QString::fromUtf8(c.sale)) << c.en;
}

TEST(Rutas, ResuelveRutaSinMayusculas) {
    QTemporaryDir d;
    QDir().mkpath(d.path() + "/Sub/Dir");
    pruebas::EscribeBytes(d.path() + "/Sub/Dir/BASES.txt", "x");
    EXPECT_EQ(ResuelveRuta(d.path() + "/sub/DIR/bases.TXT"), d.path() + "/Sub/Dir/BASES.txt");
    EXPECT_EQ(ResuelveRuta(d.path() + "/sub/nada.txt"), d.path() + "/sub/nada.txt");
    EXPECT_EQ(RutaParaEscribir(d.path() + "/Sub/Dir/bases.TXT"), d.path() + "/Sub/Dir/BASES.txt");
    EXPECT_EQ(RutaParaEscribir(d.path() + "/Sub/Dir/nuevo.txt"), d.path() + "/Sub/Dir/nuevo.txt");
}

TEST(Rutas, EntornoPruebaComoEstaMayusculaYMinuscula) {
    qunsetenv("PRUEBA_X");
    qputenv("prueba_x", "minus");
    EXPECT_EQ(Entorno("Prueba_X"), "minus");
    qputenv("PRUEBA_X", "mayus");
    EXPECT_EQ(Entorno("Prueba_X"), "mayus");
    qputenv("Prueba_X", "");
    EXPECT_EQ(Entorno("Prueba_X"), "");
    qunsetenv("PRUEBA_X");
    qunsetenv("prueba_x");
    qunsetenv("Prueba_X");
    EXPECT_EQ(Entorno("Prueba_X"), "");
}

TEST(Rutas, CarpetaTemporalPrivada) {
    QTemporaryDir sistema;
    const QByteArray viejo = qgetenv("TMPDIR");
    qputenv("TMPDIR", sistema.path().toLocal8Bit());
    const QString c = CarpetaTemporalPrivada();
    ASSERT_FALSE(c.isEmpty());
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(c).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A link planted at its name is refused.
    QDir(c).removeRecursively();
    QTemporaryDir ajena;
    ASSERT_TRUE(QFile::link(ajena.path(), c));
    EXPECT_TRUE(CarpetaTemporalPrivada().isEmpty());
    QFile::remove(c);
    qputenv("TMPDIR", viejo);
}

TEST(Texto, LineasYCodificacion) {
    struct Caso { QByteArray bytes; QStringList lineas; } casos[] = {
        {"", {}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"Homologaci\xf3n\r\n", {QStringLiteral("Homologación")}},
        {"Homologaci\xc3\xb3n", {QStringLiteral("Homologación")}},
    };
    for (const auto& c : casos) EXPECT_EQ(DivideLineas(DecodificaBytes(c.bytes)), c.lineas) << c.bytes.constData();
}

TEST(Texto, EscrituraEnteraONada) {
    QTemporaryDir d;
    const QString f = d.path() + "/cfg.txt";
    ASSERT_TRUE(EscribeArchivoEntero(f, "uno"));
    EXPECT_EQ(pruebas::LeeBytes(f), "uno");
    QString error;
    EXPECT_FALSE(EscribeArchivoEntero(d.path() + "/no/existe/cfg.txt", "x", &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(Rutas, CarpetaTemporalPrivadaSoloSiEsNuestraYCerrada) {
    QTemporaryDir sistema;
    const QByteArray viejo = qgetenv("TMPDIR");
    qputenv("TMPDIR", sistema.path().toLocal8Bit());
    const QString c = Ruta(QDir::tempPath(), QCoreApplication::applicationName() + u'-' + QString::number(::getuid()));
    const QByteArray nativo = QFile::encodeName(c);

    // Ours but open to others: closed again and used.
    ASSERT_EQ(::mkdir(nativo.constData(), 0700), 0);
    ASSERT_EQ(::chmod(nativo.constData(), 0777), 0);
    EXPECT_EQ(CarpetaTemporalPrivada(), c);
    struct stat st {};
    ASSERT_EQ(::lstat(nativo.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Someone else's folder is refused and left as it is.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(nativo.constData(), 65534, 65534), 0);
        EXPECT_TRUE(CarpetaTemporalPrivada().isEmpty());
        ASSERT_EQ(::lstat(nativo.constData(), &st), 0);
        EXPECT_EQ(st.st_uid, 65534u);
    }
    ASSERT_EQ(::rmdir(nativo.constData()), 0);

    // A plain file planted at its name is refused too.
    ASSERT_TRUE(pruebas::EscribeBytes(c, "x"));
    EXPECT_TRUE(CarpetaTemporalPrivada().isEmpty());
    EXPECT_EQ(pruebas::LeeBytes(c), QByteArray("x"));
    QFile::remove(c);
    qputenv("TMPDIR", viejo);
}

TEST(Rutas, CarpetaPropiaSoloSiNadieMasEscribe) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString abierta = dir.filePath("abierta"), grupo = dir.filePath("grupo"), cerrada = dir.filePath("cerrada");
    for (const QString& c : {abierta, grupo, cerrada}) ASSERT_TRUE(QDir().mkdir(c));
    ASSERT_EQ(::chmod(QFile::encodeName(abierta).constData(), 0757), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(grupo).constData(), 0775), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(cerrada).constData(), 0755), 0);
    ASSERT_TRUE(QFile::link(cerrada, dir.filePath("enlace")));
    ASSERT_TRUE(pruebas::EscribeBytes(dir.filePath("archivo"), "x"));

    EXPECT_TRUE(CarpetaPropia(cerrada));
    for (const QString& c : {abierta, grupo, dir.filePath("enlace"), dir.filePath("archivo"), dir.filePath("nada"), QString()}) {
        SCOPED_TRACE(c.toStdString());
        EXPECT_FALSE(CarpetaPropia(c));
    }
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(cerrada).constData(), 65534, 65534), 0);
        EXPECT_FALSE(CarpetaPropia(cerrada));
    }
}
