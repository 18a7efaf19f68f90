// The backup's copy: made by the kernel, and whole by read and write wherever the kernel's
// copy is refused or stops partway.
#include "installer/respaldo_modulo.h"
#include "platform/proceso.h"
#include "tests/support/apoyo.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class Respaldo : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(raiz.isValid());
        // Not a whole number of blocks, so a copy that stops or restarts on a block shows.
        viejo.resize(3 * 1024 * 1024 + 123);
        QRandomGenerator azar(25);
        for (char& c : viejo) c = char(azar.bounded(256));
        ASSERT_TRUE(pruebas::EscribeBytes(modulo(), viejo));
    }
    QString modulo() const { return raiz.path() + QStringLiteral("/MODVENTAS01.EXE"); }
    QString respaldo() const { return raiz.path() + QStringLiteral("/BCK_ACTUALIZACIONES/MODVENTAS01.EXE"); }
    // Backs up and checks that the backup is the module byte for byte.
    void RespaldaEntero() const {
        QString ruta, error;
        ASSERT_EQ(instalador::RespaldaModulo(raiz.path(), QStringLiteral("MODVENTAS01.EXE"), &ruta, &error),
                  instalador::Respaldo::Hecho)
            << error.toStdString();
        EXPECT_EQ(ruta, respaldo());
        const QByteArray copia = pruebas::LeeBytes(respaldo());
        EXPECT_EQ(copia.size(), viejo.size());
        EXPECT_TRUE(copia == viejo);
    }

    QTemporaryDir raiz;
    QByteArray viejo;
    pruebas::Restaura copia_{instalador::FijaCopiaEnNucleo};
};

ssize_t CopiaReal(int origen, int destino, size_t largo) {
    return ::copy_file_range(origen, nullptr, destino, nullptr, largo, 0);
}

TEST_F(Respaldo, LoCopiaElNucleo) {
    qint64 enNucleo = 0;
    instalador::FijaCopiaEnNucleo([&](int origen, int destino, size_t largo) {
        const ssize_t n = CopiaReal(origen, destino, largo);
        if (n > 0) enNucleo += n;
        return n;
    });
    RespaldaEntero();
    EXPECT_EQ(enNucleo, viejo.size());
}

// Refused at once, after a part, or ending early in any way: read and write go on from there.
TEST_F(Respaldo, CopiaRechazadaSigueLeyendoYEscribiendo) {
    const struct {
        const char* caso;
        qint64 antes;  // bytes the kernel copies before it refuses
        ssize_t resultado;
        int err;
    } casos[] = {
        {"otro sistema de archivos", 0, -1, EXDEV},
        {"argumento no valido", 0, -1, EINVAL},
        {"nucleo viejo", 0, -1, ENOSYS},
        {"no admitida", 0, -1, EOPNOTSUPP},
        {"nada copiado antes del final", 0, 0, 0},
        {"rechazada tras una parte", 1024 * 1024 + 7, -1, EXDEV},
        {"falla tras una parte", 2 * 1024 * 1024, -1, EIO},
        {"termina antes de tiempo", 4096, 0, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        qint64 copiados = 0;
        int llamadas = 0;
        instalador::FijaCopiaEnNucleo([&](int origen, int destino, size_t largo) -> ssize_t {
            ++llamadas;
            if (copiados < c.antes) {
                const ssize_t n = CopiaReal(origen, destino, std::min<size_t>(largo, size_t(c.antes - copiados)));
                if (n > 0) copiados += n;
                return n;
            }
            errno = c.err;
            return c.resultado;
        });
        RespaldaEntero();
        EXPECT_EQ(copiados, c.antes);
        EXPECT_GE(llamadas, 1);
    }
}

// An interrupted call is repeated, not taken for a refusal.
TEST_F(Respaldo, CopiaInterrumpidaSeRepite) {
    int interrumpidas = 0;
    qint64 enNucleo = 0;
    instalador::FijaCopiaEnNucleo([&](int origen, int destino, size_t largo) -> ssize_t {
        if (interrumpidas < 2) {
            ++interrumpidas;
            errno = EINTR;
            return -1;
        }
        const ssize_t n = CopiaReal(origen, destino, largo);
        if (n > 0) enNucleo += n;
        return n;
    });
    RespaldaEntero();
    EXPECT_EQ(enNucleo, viejo.size());
}

// Another user's file that reaches the module's name in a shared folder with the sticky bit
// after the wizard looked (nothing stood there then) is not copied: the copy would replace the
// user's last backup with their bytes. The folder is made as root; the backup runs as user
// 65534, the file belongs to 65533.
TEST(RespaldoCompartido, ArchivoDeOtroUsuarioNoReemplazaElRespaldo) {
    const QByteArray variable = "PRUEBA_RESPALDO_COMPARTIDO";
    const QByteArray anterior = "respaldo anterior del usuario";
    if (::geteuid() == 0) {
        QTemporaryDir compartida(QDir::tempPath() + QStringLiteral("/compartida-XXXXXX"));
        ASSERT_TRUE(compartida.isValid());
        const QByteArray c = QFile::encodeName(compartida.path());
        ASSERT_EQ(::chmod(c.constData(), 01777), 0);
        const QByteArray bck = c + "/BCK_ACTUALIZACIONES";
        ASSERT_EQ(::mkdir(bck.constData(), 0755), 0);
        ASSERT_TRUE(pruebas::EscribeBytes(QFile::decodeName(bck + "/MODVENTAS01.EXE"), anterior));
        ASSERT_EQ(::chown((bck + "/MODVENTAS01.EXE").constData(), 65534, 65534), 0);
        ASSERT_EQ(::chown(bck.constData(), 65534, 65534), 0);
        ASSERT_TRUE(pruebas::EscribeBytes(QFile::decodeName(c + "/MODVENTAS01.EXE"), "bytes de otro usuario"));
        ASSERT_EQ(::chown((c + "/MODVENTAS01.EXE").constData(), 65533, 65533), 0);
        pruebas::RestauraEntorno entorno{variable.constData()};
        qputenv(variable.constData(), c);
        const plataforma::ResultadoProceso r = plataforma::EjecutaYEspera(
            QStringLiteral("setpriv"),
            {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
             QCoreApplication::applicationFilePath(),
             QStringLiteral("--gtest_filter=RespaldoCompartido.ArchivoDeOtroUsuarioNoReemplazaElRespaldo")},
            {QDir::tempPath(), {}, 60000});
        EXPECT_TRUE(r.exito()) << r.salida.toStdString();
        EXPECT_TRUE(r.salida.contains("[  PASSED  ] 1 test")) << r.salida.toStdString();
        EXPECT_EQ(pruebas::LeeBytes(QFile::decodeName(bck + "/MODVENTAS01.EXE")), anterior);
        EXPECT_EQ(QDir(QFile::decodeName(bck)).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  QStringList{QStringLiteral("MODVENTAS01.EXE")});
        return;
    }
    const QString compartida = qEnvironmentVariable(variable.constData());
    ASSERT_FALSE(compartida.isEmpty());
    QString ruta, error;
    EXPECT_EQ(instalador::RespaldaModulo(compartida, QStringLiteral("MODVENTAS01.EXE"), &ruta, &error),
              instalador::Respaldo::Fallido);
    EXPECT_EQ(
        error,
        QStringLiteral("No se pudo leer %1/MODVENTAS01.EXE: el nombre pertenece a otro usuario.").arg(compartida));
    EXPECT_EQ(pruebas::LeeBytes(ruta), anterior);
}

}  // namespace
