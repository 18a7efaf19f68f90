// Backup, download and install against a loopback site: the installed module is replaced
// only by a whole download, and stays byte for byte otherwise.
#include "apoyo_instalador.h"
#include "foundation/common/archivos.h"
#include "platform/red.h"
#include "platform/rutas.h"
#include "tests/support/servidor_mudo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <unistd.h>

using pruebas::Respuesta;

namespace {
const QByteArray kCamino = "/zd/descarga/2655/";
}

class Descarga : public EntornoInstalador {
protected:
    void SetUp() override {
        EntornoInstalador::SetUp();
        host = CreaHost(QStringLiteral("host"));
        nuevo.resize(5000);
        for (int i = 0; i < nuevo.size(); ++i) nuevo[i] = static_cast<char>(i * 13 + 1);
    }
    // Waits for the end page or the error box.
    bool Espera(int ms = 15000) {
        return QTest::qWaitFor([&] { return pagina() == 3 || !mensajes->lista().isEmpty(); }, ms);
    }
    // The temporary folder holds nothing of the download.
    void TemporalVacia() const {
        EXPECT_EQ(QDir(ruta("tmp")).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
    }
    QString host;
    QByteArray nuevo;
    const QByteArray viejo = "MZ version vieja";
};

TEST_F(Descarga, InstalaYRespalda) {
    // Installed and backup under other spellings: both replaced under their own names.
    ASSERT_TRUE(pruebas::EscribeBytes(host + QStringLiteral("/ModVentas01.exe"), viejo));
    QDir(host).mkpath(QStringLiteral("bck_actualizaciones"));
    ASSERT_TRUE(
        pruebas::EscribeBytes(host + QStringLiteral("/bck_actualizaciones/modventas01.EXE"), "respaldo anterior"));
    // An older, longer download of the same name in the temporary folder.
    ASSERT_TRUE(pruebas::EscribeBytes(ruta("tmp/MODVENTAS01.EXE"), QByteArray(9000, 'v')));
    QList<int> partes(4, 1024);
    servidor->fija(kCamino, Respuesta{200, nuevo, {}, false, -1, partes});
    auto* barra = hijo<QProgressBar>(QStringLiteral("ProgressBar1"));
    auto* lbl = hijo<QLabel>(QStringLiteral("LblDescarga"));
    IrADescarga(host);
    EXPECT_EQ(lbl->text(), QStringLiteral("Preparando Descarga.. Espere por favor..."));
    ASSERT_TRUE(Espera());
    EXPECT_TRUE(mensajes->lista().isEmpty());
    EXPECT_EQ(pagina(), 3);
    EXPECT_EQ(hijo<QLabel>(QStringLiteral("LblEstadoDesc"))->text(),
              QStringLiteral("El Archivo se descargo e instalo correctamente."));
    EXPECT_EQ(pruebas::LeeBytes(host + QStringLiteral("/ModVentas01.exe")), nuevo);
    EXPECT_EQ(pruebas::LeeBytes(host + QStringLiteral("/bck_actualizaciones/modventas01.EXE")), viejo);
    EXPECT_EQ(QDir(host).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{"bases.TXT", "bck_actualizaciones", "KX555RT.exe", "ModVentas01.exe"}));
    EXPECT_EQ(QDir(host + QStringLiteral("/bck_actualizaciones")).entryList(QDir::Files | QDir::Hidden),
              QStringList{"modventas01.EXE"});
    EXPECT_EQ(ventana->ArchivoTemporal(), ruta("tmp/MODVENTAS01.EXE"));
    EXPECT_EQ(pruebas::LeeBytes(ruta("tmp/MODVENTAS01.EXE")), nuevo);
    EXPECT_EQ(barra->maximum(), nuevo.size());
    EXPECT_EQ(barra->value(), nuevo.size());
    EXPECT_EQ(lbl->text(), QStringLiteral("Descargado 5000 kb de 5000 kb"));
    ASSERT_EQ(servidor->pedidos().size(), 1);
    EXPECT_EQ(servidor->pedidos()[0].cabeceras.value("accept-encoding"), "identity");
    clic(QStringLiteral("CmdFin"));
    EXPECT_EQ(terminado, 1);
}

TEST_F(Descarga, SinModuloInstaladoNoHayRespaldo) {
    servidor->fija(kCamino, Respuesta{200, nuevo});
    // A blank TEMP: the private temporary folder.
    qputenv("TEMP", "   ");
    QDir(raiz.path()).mkpath(QStringLiteral("privada"));
    plataforma::FijaCarpetaTemporal(ruta("privada"));
    IrADescarga(host);
    ASSERT_TRUE(Espera());
    EXPECT_TRUE(mensajes->lista().isEmpty());
    EXPECT_EQ(ventana->ArchivoTemporal(), ruta("privada/MODVENTAS01.EXE"));
    EXPECT_EQ(pruebas::LeeBytes(host + QStringLiteral("/MODVENTAS01.EXE")), nuevo);
    EXPECT_FALSE(QFileInfo::exists(host + QStringLiteral("/BCK_ACTUALIZACIONES")));
}

TEST_F(Descarga, CadaFalloDejaElModuloComoEstaba) {
    ASSERT_TRUE(pruebas::EscribeBytes(host + QStringLiteral("/MODVENTAS01.EXE"), viejo));
    int puertoCerrado = 0;
    {
        QTcpServer s;  // free a moment ago, closed now
        ASSERT_TRUE(s.listen(QHostAddress::LocalHost, 0));
        puertoCerrado = s.serverPort();
    }
    struct Caso {
        const char* nombre;
        Respuesta r;
        QString sitio;  // another site than the test server
        QString error;  // start of the box's text
        bool falloCopia = false;
    };
    const QList<Caso> casos = {
        {"puerto cerrado", Respuesta{}, QStringLiteral("http://127.0.0.1:%1").arg(puertoCerrado),
         QStringLiteral("No se pudo descargar el archivo:")},
        {"cuerpo corto",
         Respuesta{200, nuevo.left(1000), {}, false, nuevo.size(), {}},
         {},
         QStringLiteral("La descarga se interrumpió: se recibieron 1000 de 5000 bytes.")},
        {"404 con cuerpo", Respuesta{404, "<html>No existe</html>"}, {}, QStringLiteral("El servidor respondió 404")},
        {"sin Content-Length",
         Respuesta{200, nuevo, {}, true, -1, {}},
         {},
         QStringLiteral("El servidor no informó el tamaño del archivo (Content-length).")},
        {"destino que no se puede escribir",
         Respuesta{200, nuevo},
         {},
         QStringLiteral("No se pudo instalar el módulo en %1/MODVENTAS01.EXE.").arg(host),
         true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        servidor->fija(kCamino, c.r);
        plataforma::FijaSitioWeb(c.sitio.isEmpty() ? servidor->base() : c.sitio);
        // The install copy fails (as a full disk or a read-only folder would); the backup works.
        pruebas::Restaura copia(FijaFalloCopia);
        if (c.falloCopia) FijaFalloCopia([this](int64_t n) { return n < nuevo.size(); });
        mensajes.reset();  // first: the old one restores the real boxes when it goes
        mensajes = std::make_unique<pruebas::MensajesGrabados>();
        ventana = std::make_unique<FrmInstaladorExe>();
        ventana->NombreExe = QStringLiteral("MODVENTAS01.EXE");
        ventana->show();
        IrADescarga(host);
        ASSERT_TRUE(Espera());
        QTest::qWait(20);
        ASSERT_EQ(mensajes->lista().size(), 1);
        EXPECT_TRUE(mensajes->lista()[0].texto.startsWith(c.error)) << mensajes->lista()[0].texto.toStdString();
        EXPECT_EQ(mensajes->lista()[0].estilo, 16);
        EXPECT_EQ(pruebas::LeeBytes(host + QStringLiteral("/MODVENTAS01.EXE")), viejo);
        EXPECT_EQ(pruebas::LeeBytes(host + QStringLiteral("/BCK_ACTUALIZACIONES/MODVENTAS01.EXE")), viejo);
        EXPECT_EQ(QDir(host).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{"bases.TXT", "KX555RT.exe", "MODVENTAS01.EXE"}));
        TemporalVacia();
        EXPECT_FALSE(hijo<QPushButton>(QStringLiteral("CmdSiguiente_2"))->isEnabled());
        if (c.falloCopia) {
            EXPECT_EQ(pagina(), 3);
            EXPECT_EQ(hijo<QLabel>(QStringLiteral("LblEstadoDesc"))->text(),
                      QStringLiteral("Ocurrio un error al descargar el archivo."));
        } else {
            EXPECT_EQ(pagina(), 2);
            EXPECT_EQ(hijo<QProgressBar>(QStringLiteral("ProgressBar1"))->value(), 0);
            EXPECT_EQ(hijo<QLabel>(QStringLiteral("LblDescarga"))->text(),
                      QStringLiteral("Ocurrio un error al descargar el archivo."));
        }
    }
}

TEST_F(Descarga, RespaldoImposibleNoDescarga) {
    ASSERT_TRUE(pruebas::EscribeBytes(host + QStringLiteral("/MODVENTAS01.EXE"), viejo));
    // A file where the backup folder should be.
    ASSERT_TRUE(pruebas::EscribeBytes(host + QStringLiteral("/BCK_ACTUALIZACIONES"), "no soy carpeta"));
    servidor->fija(kCamino, Respuesta{200, nuevo});
    IrADescarga(host);
    ASSERT_EQ(mensajes->lista().size(), 1);
    EXPECT_TRUE(mensajes->lista()[0].texto.startsWith(
        QStringLiteral("No se pudo realizar la copia de seguridad del módulo instalado")));
    EXPECT_EQ(mensajes->lista()[0].titulo, QStringLiteral("Aviso al Operador"));
    EXPECT_EQ(mensajes->lista()[0].estilo, 16);
    QTest::qWait(50);
    EXPECT_TRUE(servidor->pedidos().isEmpty());
    EXPECT_EQ(pagina(), 2);
    EXPECT_EQ(pruebas::LeeBytes(host + QStringLiteral("/MODVENTAS01.EXE")), viejo);
    TemporalVacia();
}

TEST_F(Descarga, SinCarpetaTemporalNoDescarga) {
    ASSERT_TRUE(pruebas::EscribeBytes(host + QStringLiteral("/MODVENTAS01.EXE"), viejo));
    // TEMP unusable, and both private temporary folders taken by another user.
    const pruebas::SinCarpetaTemporal sin;
    QString motivo;
    ASSERT_EQ(plataforma::CarpetaTemporalPrivada(&motivo), QString());
    IrADescarga(host);
    ASSERT_EQ(mensajes->lista().size(), 1) << mensajes->textos().join(" / ").toStdString();
    EXPECT_EQ(mensajes->lista()[0].texto,
              QStringLiteral("No se pudo preparar la carpeta temporal para la descarga.\r\n") + motivo);
    EXPECT_EQ(mensajes->lista()[0].titulo, QStringLiteral("Aviso al Operador"));
    QTest::qWait(50);
    EXPECT_TRUE(servidor->pedidos().isEmpty());
    EXPECT_EQ(pagina(), 2);
    EXPECT_EQ(pruebas::LeeBytes(host + QStringLiteral("/MODVENTAS01.EXE")), viejo);
}

TEST_F(Descarga, CerrarDuranteLaDescargaNoDejaNada) {
    ASSERT_TRUE(pruebas::EscribeBytes(host + QStringLiteral("/MODVENTAS01.EXE"), viejo));
    pruebas::ServidorMudo mudo("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\nMZ parte");
    plataforma::FijaSitioWeb(mudo.url(QString()));
    IrADescarga(host);
    QTest::qWait(100);
    ventana->close();
    QTest::qWait(50);
    EXPECT_TRUE(mensajes->lista().isEmpty());
    EXPECT_EQ(pruebas::LeeBytes(host + QStringLiteral("/MODVENTAS01.EXE")), viejo);
    TemporalVacia();
}

// The transfer's own time limit ends a reply that stops sending (about half a minute).
TEST_F(Descarga, RespuestaDetenidaTerminaConError) {
    ASSERT_TRUE(pruebas::EscribeBytes(host + QStringLiteral("/MODVENTAS01.EXE"), viejo));
    pruebas::ServidorMudo mudo("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\nMZ parte");
    plataforma::FijaSitioWeb(mudo.url(QString()));
    IrADescarga(host);
    ASSERT_TRUE(Espera(60000));
    ASSERT_EQ(mensajes->lista().size(), 1);
    EXPECT_EQ(mensajes->lista()[0].estilo, 16);
    EXPECT_EQ(pagina(), 2);
    EXPECT_EQ(pruebas::LeeBytes(host + QStringLiteral("/MODVENTAS01.EXE")), viejo);
    TemporalVacia();
}
