// Backup, download and install against a loopback site: the installed module is replaced
// only by a whole download, and stays byte for byte otherwise.
#include "apoyo_instalador.h"
#include "certificate/DescargaPorPartes.h"
#include "platform/proceso.h"
#include "platform/red.h"
#include "platform/rutas.h"
#include "tests/support/servidor_mudo.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLabel>
#include <QMap>
#include <QNetworkAccessManager>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using pruebas::Respuesta;

namespace {
const QByteArray kCamino = "/zd/descarga/2655/";
const QString kTextoError = QStringLiteral("Ocurrio un error al descargar el archivo.");

// A loopback server that states `largo` bytes and sends `porPaso` of them every `ms`, or the
// rest at once when told to.
class ServidorLento {
public:
    ServidorLento(qint64 largo, int porPaso, int ms) : largo_(largo), porPaso_(porPaso) {
        servidor_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&servidor_, &QTcpServer::newConnection, &servidor_, [this] {
            while (QTcpSocket* s = servidor_.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    s->readAll();
                    if (socket_) return;
                    socket_ = s;
                    s->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(largo_) + "\r\n\r\n");
                    envia(porPaso_);
                });
            }
        });
        QObject::connect(&reloj_, &QTimer::timeout, &servidor_, [this] { envia(porPaso_); });
        reloj_.start(ms);
    }
    QString sitio() const { return QStringLiteral("http://127.0.0.1:%1").arg(servidor_.serverPort()); }
    // The rest of the body at once.
    void completa() { envia(largo_ - enviados_); }
    qint64 enviados() const { return enviados_; }

private:
    void envia(qint64 n) {
        if (!socket_) return;
        n = std::min(n, largo_ - enviados_);
        if (n <= 0) return;
        socket_->write(QByteArray(n, 'L'));
        socket_->flush();
        enviados_ += n;
    }
    QTcpServer servidor_;
    QTimer reloj_;
    QPointer<QTcpSocket> socket_;
    qint64 largo_, enviados_ = 0;
    int porPaso_;
};

// Runs this test program again as user 65534 for the one test `prueba` (root's checks cannot
// tell "the user's" from "root's"); true when it passed there.
void CorreComoOtroUsuario(const char* prueba) {
    pruebas::RestauraEntorno entorno{"QT_QPA_PLATFORM"};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const plataforma::ResultadoProceso r = plataforma::EjecutaYEspera(
        QStringLiteral("setpriv"),
        {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
         QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + QLatin1String(prueba)},
        {QDir::tempPath(), {}, 60000});
    EXPECT_TRUE(r.exito()) << r.salida.toStdString();
    EXPECT_TRUE(r.salida.contains("[  PASSED  ] 1 test")) << r.salida.toStdString();
}

// Every file and folder under `carpeta` (links as links) with its bytes: what must not change.
QMap<QString, QByteArray> Contenido(const QString& carpeta) {
    QMap<QString, QByteArray> m;
    QDirIterator it(carpeta, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo fi = it.nextFileInfo();
        m.insert(fi.filePath(), fi.isSymLink() ? "-> " + fi.symLinkTarget().toUtf8()
                                : fi.isDir()   ? QByteArray("carpeta")
                                               : pruebas::LeeBytes(fi.filePath()));
    }
    return m;
}
}  // namespace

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
    // Written straight beside the module: no copy in the temporary folder.
    TemporalVacia();
    EXPECT_EQ(barra->maximum(), nuevo.size());
    EXPECT_EQ(barra->value(), nuevo.size());
    EXPECT_EQ(lbl->text(), QStringLiteral("Descargado 4 kb de 4 kb"));  // 5000 bytes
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
    EXPECT_TRUE(QDir(ruta("privada")).isEmpty());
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
        bool discoLleno = false;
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
        // Only 200 brings the whole module.
        {"203", Respuesta{203, nuevo}, {}, QStringLiteral("El servidor respondió 203")},
        {"206",
         Respuesta{206, nuevo.left(3000), {{"Content-Range", "bytes 0-2999/5000"}}},
         {},
         QStringLiteral("El servidor respondió 206")},
        {"cuerpo vacío", Respuesta{200, QByteArray()}, {}, QStringLiteral("El servidor envió un archivo vacío.")},
        // Two lengths: which one frames the body is anyone's guess.
        {"dos Content-Length distintos",
         Respuesta{200, nuevo.left(3000), {{"Content-Length", "3000"}}, false, 10, {}},
         {},
         QStringLiteral(
             "El servidor envió una respuesta no válida: indica tamaños distintos (Content-Length: 10, 3000).")},
        // Identity was asked for: a compressed body is not the module.
        {"comprimido",
         Respuesta{200, "\x1f\x8b\x08" + nuevo, {{"Content-Encoding", "gzip"}}},
         {},
         QStringLiteral("El servidor envió el archivo codificado (Content-Encoding: gzip)")},
        {"disco lleno",
         Respuesta{200, nuevo},
         {},
         QStringLiteral("No se pudo escribir el archivo %1/MODVENTAS01.EXE:").arg(host),
         true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        servidor->fija(kCamino, c.r);
        plataforma::FijaSitioWeb(c.sitio.isEmpty() ? servidor->base() : c.sitio);
        // The module's file may not grow past 4 KiB, as on a full disk; the backup fits.
        rlimit antes{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &antes), 0);
        const auto senal = std::signal(SIGXFSZ, SIG_IGN);
        pruebas::Restaura limite([&] {
            ::setrlimit(RLIMIT_FSIZE, &antes);
            std::signal(SIGXFSZ, senal);
        });
        if (c.discoLleno) {
            rlimit chico = antes;
            chico.rlim_cur = 4096;
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &chico), 0);
        }
        VentanaNueva();
        IrADescarga(host);
        ASSERT_TRUE(Espera());
        QTest::qWait(20);
        ASSERT_EQ(mensajes->lista().size(), 1);
        const QString texto = mensajes->lista()[0].texto;
        EXPECT_TRUE(texto.startsWith(c.error)) << texto.toStdString();
        EXPECT_EQ(mensajes->lista()[0].estilo, 16);
        EXPECT_EQ(pruebas::LeeBytes(host + QStringLiteral("/MODVENTAS01.EXE")), viejo);
        EXPECT_EQ(pruebas::LeeBytes(host + QStringLiteral("/BCK_ACTUALIZACIONES/MODVENTAS01.EXE")), viejo);
        EXPECT_EQ(QDir(host).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{"bases.TXT", "KX555RT.exe", "MODVENTAS01.EXE"}));
        TemporalVacia();
        EXPECT_FALSE(hijo<QPushButton>(QStringLiteral("CmdSiguiente_2"))->isEnabled());
        EXPECT_EQ(pagina(), 2);
        EXPECT_EQ(hijo<QProgressBar>(QStringLiteral("ProgressBar1"))->value(), 0);
        // The page says what failed.
        EXPECT_EQ(hijo<QLabel>(QStringLiteral("LblDescarga"))->text(), kTextoError + u'\n' + texto);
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
    EXPECT_TRUE(mensajes->lista()[0].texto.endsWith(QStringLiteral("no es una carpeta.")))
        << mensajes->lista()[0].texto.toStdString();
    EXPECT_EQ(mensajes->lista()[0].titulo, QStringLiteral("Aviso al Operador"));
    EXPECT_EQ(mensajes->lista()[0].estilo, 16);
    QTest::qWait(50);
    EXPECT_TRUE(servidor->pedidos().isEmpty());
    EXPECT_EQ(pagina(), 2);
    // Nothing was downloaded: the page speaks of the backup.
    EXPECT_EQ(hijo<QLabel>(QStringLiteral("LblDescarga"))->text(),
              QStringLiteral("No se pudo realizar el respaldo del módulo instalado. La instalación no continuará.\n"
                             "No se puede usar la carpeta %1/BCK_ACTUALIZACIONES: no es una carpeta.")
                  .arg(host));
    EXPECT_EQ(pruebas::LeeBytes(host + QStringLiteral("/MODVENTAS01.EXE")), viejo);
    TemporalVacia();
}

// The download needs no temporary folder: the body goes beside the module.
TEST_F(Descarga, SinCarpetaTemporalInstalaIgual) {
    ASSERT_TRUE(pruebas::EscribeBytes(host + QStringLiteral("/MODVENTAS01.EXE"), viejo));
    servidor->fija(kCamino, Respuesta{200, nuevo});
    // TEMP unusable, and both private temporary folders taken by another user.
    const pruebas::SinCarpetaTemporal sin;
    ASSERT_EQ(plataforma::CarpetaTemporalPrivada(), QString());
    IrADescarga(host);
    ASSERT_TRUE(Espera());
    EXPECT_TRUE(mensajes->lista().isEmpty()) << mensajes->textos().join(" / ").toStdString();
    EXPECT_EQ(pagina(), 3);
    EXPECT_EQ(pruebas::LeeBytes(host + QStringLiteral("/MODVENTAS01.EXE")), nuevo);
    EXPECT_EQ(pruebas::LeeBytes(host + QStringLiteral("/BCK_ACTUALIZACIONES/MODVENTAS01.EXE")), viejo);
}

// Closing the window stops the transfer for good: the body that the server completes
// afterwards installs nothing and leaves nothing.
TEST_F(Descarga, CerrarDuranteLaDescargaNoDejaNada) {
    ASSERT_TRUE(pruebas::EscribeBytes(host + QStringLiteral("/MODVENTAS01.EXE"), viejo));
    const auto antes = Contenido(host);
    ServidorLento lento(20000, 1000, 20);
    plataforma::FijaSitioWeb(lento.sitio());
    IrADescarga(host);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lento.enviados() >= 3000; }, 10000));
    ventana->close();
    lento.completa();
    QTest::qWait(300);
    EXPECT_TRUE(mensajes->lista().isEmpty());
    EXPECT_EQ(pagina(), 2);
    EXPECT_EQ(pruebas::LeeBytes(host + QStringLiteral("/MODVENTAS01.EXE")), viejo);
    EXPECT_EQ(QDir(host).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"bases.TXT", "KX555RT.exe", "MODVENTAS01.EXE"}));
    auto despues = Contenido(host);
    despues.remove(host + QStringLiteral("/BCK_ACTUALIZACIONES"));
    despues.remove(host + QStringLiteral("/BCK_ACTUALIZACIONES/MODVENTAS01.EXE"));
    EXPECT_EQ(despues, antes);
    TemporalVacia();
}

// A fast transfer reports hundreds of arrivals a second: the progress is not laid out again for
// each one, and the latest figures show all the same once the arrivals stop.
TEST_F(Descarga, ProgresoNoSeRepintaEnCadaLlegada) {
    ASSERT_TRUE(pruebas::EscribeBytes(host + QStringLiteral("/MODVENTAS01.EXE"), viejo));
    ServidorLento lento(1 << 20, 0, 1000);  // states the length, sends nothing meanwhile
    plataforma::FijaSitioWeb(lento.sitio());
    IrADescarga(host);
    auto* inet = hijo<DescargaPorPartes>(QStringLiteral("Inet1"));
    auto* lbl = hijo<QLabel>(QStringLiteral("LblDescarga"));
    auto* barra = hijo<QProgressBar>(QStringLiteral("ProgressBar1"));
    constexpr int kLlegadas = 200;
    QStringList vistos;
    for (int i = 1; i <= kLlegadas; ++i) {
        Q_EMIT inet->progreso(i * 1024, kLlegadas * 1024);
        QCoreApplication::processEvents();
        if (vistos.isEmpty() || vistos.last() != lbl->text()) vistos.append(lbl->text());
    }
    // One repaint per pass of the event loop shows every arrival; the bound is loose.
    EXPECT_LT(vistos.size(), kLlegadas / 4) << vistos.size();
    EXPECT_TRUE(QTest::qWaitFor([&] { return lbl->text() == QStringLiteral("Descargado 200 kb de 200 kb"); }, 5000))
        << lbl->text().toStdString();
    EXPECT_EQ(barra->value(), kLlegadas * 1024);
    ventana->close();
    EXPECT_TRUE(mensajes->lista().isEmpty());
}

// A server that never answers, or stops sending, ends after the silence limit (shortened here),
// saying so; an answer that announces no length ends as soon as it arrives, however long the
// limit.
TEST_F(Descarga, RespuestaDetenidaTerminaConError) {
    pruebas::Restaura limites(DescargaPorPartes::FijaLimites);
    ASSERT_TRUE(pruebas::EscribeBytes(host + QStringLiteral("/MODVENTAS01.EXE"), viejo));
    const struct {
        const char* nombre;
        QByteArray comienzo;
        int silencioMs;
        QString error;
    } casos[] = {
        {"sin respuesta", "", 400,
         QStringLiteral("No se pudo descargar el archivo: el servidor no respondió en 0.4 segundos.")},
        {"detenida en el cuerpo", "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\nMZ parte", 400,
         QStringLiteral("La descarga se interrumpió: el servidor dejó de responder durante 0.4 segundos; se recibieron "
                        "8 de 5000 bytes.")},
        {"sin largo", "HTTP/1.1 200 OK\r\n\r\nMZ parte", 600000,
         QStringLiteral("El servidor no informó el tamaño del archivo (Content-length).")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        DescargaPorPartes::FijaLimites({c.silencioMs});
        pruebas::ServidorMudo mudo(c.comienzo);
        plataforma::FijaSitioWeb(mudo.url(QString()));
        VentanaNueva();
        IrADescarga(host);
        ASSERT_TRUE(Espera(20000));
        ASSERT_EQ(mensajes->lista().size(), 1);
        EXPECT_EQ(mensajes->lista()[0].texto, c.error);
        EXPECT_EQ(mensajes->lista()[0].estilo, 16);
        EXPECT_EQ(pagina(), 2);
        EXPECT_EQ(hijo<QLabel>(QStringLiteral("LblDescarga"))->text(), kTextoError + u'\n' + c.error);
        EXPECT_EQ(pruebas::LeeBytes(host + QStringLiteral("/MODVENTAS01.EXE")), viejo);
        EXPECT_EQ(QDir(host).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{"bases.TXT", "KX555RT.exe", "MODVENTAS01.EXE"}));
        TemporalVacia();
    }
}

// The site's placeholder name (under "invalid") is never looked up: nothing goes out.
TEST_F(Descarga, NombreInvalidoNoSeBusca) {
    ASSERT_TRUE(pruebas::EscribeBytes(host + QStringLiteral("/MODVENTAS01.EXE"), viejo));
    int pedidos = 0;
    QObject contexto;
    QObject::connect(&plataforma::RedCompartida(), &QNetworkAccessManager::finished, &contexto, [&] { ++pedidos; });
    plataforma::FijaSitioWeb(QStringLiteral("https://sitio.invalid"));
    IrADescarga(host);
    ASSERT_TRUE(Espera());
    ASSERT_EQ(mensajes->lista().size(), 1);
    EXPECT_EQ(mensajes->lista()[0].texto,
              QStringLiteral("No se pudo descargar el archivo: No se encontró el servidor sitio.invalid."));
    QTest::qWait(50);
    EXPECT_EQ(pedidos, 0);
    EXPECT_EQ(pruebas::LeeBytes(host + QStringLiteral("/MODVENTAS01.EXE")), viejo);
    EXPECT_EQ(QDir(host).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"bases.TXT", "KX555RT.exe", "MODVENTAS01.EXE"}));
}

// A server that keeps sending, but too slowly, fails the download once a whole window of time
// brought less than the minimum speed (both shortened here); a slow one above it installs.
TEST_F(Descarga, DescargaLentaTerminaConError) {
    pruebas::Restaura limites(DescargaPorPartes::FijaLimites);
    DescargaPorPartes::FijaLimites({30000, 2000, 1000});
    ASSERT_TRUE(pruebas::EscribeBytes(host + QStringLiteral("/MODVENTAS01.EXE"), viejo));
    const struct {
        const char* nombre;
        int porPaso;  // bytes every 50 ms
        bool instala;
    } casos[] = {{"400 bytes por segundo", 20, false}, {"8000 bytes por segundo", 400, true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        ServidorLento lento(8000, c.porPaso, 50);
        plataforma::FijaSitioWeb(lento.sitio());
        VentanaNueva();
        IrADescarga(host);
        ASSERT_TRUE(Espera(15000));
        if (c.instala) {
            EXPECT_TRUE(mensajes->lista().isEmpty()) << mensajes->textos().join(" / ").toStdString();
            EXPECT_EQ(pruebas::LeeBytes(host + QStringLiteral("/MODVENTAS01.EXE")), QByteArray(8000, 'L'));
            continue;
        }
        ASSERT_EQ(mensajes->lista().size(), 1);
        EXPECT_EQ(
            mensajes->lista()[0].texto,
            QStringLiteral("La descarga es demasiado lenta: menos de 2000 bytes por segundo durante 1 segundos."));
        EXPECT_LT(lento.enviados(), 8000);
        EXPECT_EQ(hijo<QLabel>(QStringLiteral("LblDescarga"))->text(),
                  kTextoError + u'\n' + mensajes->lista()[0].texto);
        EXPECT_EQ(pruebas::LeeBytes(host + QStringLiteral("/MODVENTAS01.EXE")), viejo);
        EXPECT_EQ(QDir(host).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{"bases.TXT", "KX555RT.exe", "MODVENTAS01.EXE"}));
    }
}

// Another user of a shared host folder plants links (or a folder of theirs): nothing outside
// the host folder is written, and the module is the old one, or the new one with the old one
// in its backup.
TEST_F(Descarga, EnlacesPlantadosNoSeSiguen) {
    const QString fuera = ruta("fuera");  // the installing user's own files
    ASSERT_TRUE(QDir().mkpath(fuera + QStringLiteral("/carpeta")));
    ASSERT_TRUE(pruebas::EscribeBytes(fuera + QStringLiteral("/bashrc"), "alias ll='ls -l'\n"));
    servidor->fija(kCamino, Respuesta{200, nuevo});
    const QString modulo = host + QStringLiteral("/MODVENTAS01.EXE");
    const QString bck = host + QStringLiteral("/BCK_ACTUALIZACIONES");
    const auto enlace = [](const QString& destino, const QString& nombre) {
        ASSERT_EQ(::symlink(QFile::encodeName(destino).constData(), QFile::encodeName(nombre).constData()), 0);
    };
    const struct {
        const char* nombre;
        bool conModulo;
        std::function<void()> planta;
        QString falla;  // end of the box's text when the backup is refused
    } casos[] = {
        {"respaldo que es un enlace",
         true,
         [&] {
             QDir().mkpath(bck);
             enlace(fuera + QStringLiteral("/bashrc"), bck + QStringLiteral("/MODVENTAS01.EXE"));
         },
         {}},
        {"modulo que es un enlace", false, [&] { enlace(fuera + QStringLiteral("/bashrc"), modulo); }, {}},
        {"modulo que es un enlace colgante", false, [&] { enlace(fuera + QStringLiteral("/nuevo"), modulo); }, {}},
        // Replaced as any link there: the folder it points to is not the module.
        {"modulo que es un enlace a una carpeta",
         false,
         [&] { enlace(fuera + QStringLiteral("/carpeta"), modulo); },
         {}},
        {"carpeta de respaldo que es un enlace", true, [&] { enlace(fuera + QStringLiteral("/carpeta"), bck); },
         QStringLiteral("es un enlace simbólico.")},
        {"carpeta de respaldo de otro usuario", true,
         [&] {
             QDir().mkpath(bck);
             ASSERT_EQ(::chown(QFile::encodeName(bck).constData(), 65534, 65534), 0);
             ASSERT_EQ(::chmod(QFile::encodeName(bck).constData(), 0777), 0);
         },
         QStringLiteral("pertenece a otro usuario.")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        QFile::remove(modulo);
        QFile::remove(bck);
        QDir(bck).removeRecursively();
        if (c.conModulo) {
            ASSERT_TRUE(pruebas::EscribeBytes(modulo, viejo));
        }
        c.planta();
        const auto fueraAntes = Contenido(fuera);
        const qsizetype pedidos = servidor->pedidos().size();
        VentanaNueva();
        IrADescarga(host);
        ASSERT_TRUE(Espera());
        EXPECT_EQ(Contenido(fuera), fueraAntes);
        EXPECT_FALSE(QFileInfo::exists(fuera + QStringLiteral("/nuevo")));
        if (!c.falla.isEmpty()) {
            ASSERT_EQ(mensajes->lista().size(), 1);
            EXPECT_TRUE(mensajes->lista()[0].texto.startsWith(
                QStringLiteral("No se pudo realizar la copia de seguridad del módulo instalado")));
            EXPECT_TRUE(mensajes->lista()[0].texto.endsWith(c.falla)) << mensajes->lista()[0].texto.toStdString();
            EXPECT_EQ(pruebas::LeeBytes(modulo), viejo);
            EXPECT_EQ(pagina(), 2);
            EXPECT_EQ(servidor->pedidos().size(), pedidos);  // nothing downloaded
            continue;
        }
        EXPECT_TRUE(mensajes->lista().isEmpty()) << mensajes->textos().join(" / ").toStdString();
        EXPECT_FALSE(QFileInfo(modulo).isSymLink());
        EXPECT_EQ(pruebas::LeeBytes(modulo), nuevo);
        if (c.conModulo) {
            EXPECT_FALSE(QFileInfo(bck + QStringLiteral("/MODVENTAS01.EXE")).isSymLink());
            EXPECT_EQ(pruebas::LeeBytes(bck + QStringLiteral("/MODVENTAS01.EXE")), viejo);
        } else {
            EXPECT_FALSE(QFileInfo::exists(bck));
        }
    }
}

// The new module and the backup take the old module's permission bits without the set-id ones
// and never writable by others, and only from a file of the user's or root's: another user's
// file, a link (whatever it points to) or nothing at the name give the umask's, owner-only
// writable. Another user's file is named on the end page.
TEST_F(Descarga, PermisosDelModuloAnterior) {
    servidor->fija(kCamino, Respuesta{200, nuevo});
    const QString modulo = host + QStringLiteral("/MODVENTAS01.EXE");
    const QString ejecutable = ruta("ejecutable");
    ASSERT_TRUE(pruebas::EscribeBytes(ejecutable, viejo));
    ASSERT_EQ(::chmod(QFile::encodeName(ejecutable).constData(), 0775), 0);
    const mode_t mascara = ::umask(022);
    pruebas::Restaura umask([mascara] { ::umask(mascara); });
    enum Que { kNada, kPropio, kDeOtro, kEnlace };
    const struct {
        const char* nombre;
        Que que;
        int anterior;
        mode_t mascara;
        int esperado;
    } casos[] = {
        {"ejecutable", kPropio, 04751, 022, 0751},
        {"privado", kPropio, 0600, 022, 0600},
        {"propio escribible por todos", kPropio, 0666, 022, 0664},
        {"propio con todo", kPropio, 0777, 0, 0775},
        {"de otro usuario con todo", kDeOtro, 0777, 022, 0644},
        {"de otro usuario privado", kDeOtro, 0700, 077, 0600},
        {"enlace a un ejecutable", kEnlace, -1, 022, 0644},
        {"ninguno", kNada, -1, 022, 0644},
        {"ninguno sin mascara", kNada, -1, 0, 0644},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        QFile::remove(modulo);
        QDir(host + QStringLiteral("/BCK_ACTUALIZACIONES")).removeRecursively();
        ::umask(c.mascara);
        if (c.que == kPropio || c.que == kDeOtro) {
            ASSERT_TRUE(pruebas::EscribeBytes(modulo, viejo));
            ASSERT_EQ(::chmod(QFile::encodeName(modulo).constData(), mode_t(c.anterior)), 0);
        }
        if (c.que == kDeOtro) {
            ASSERT_EQ(::chown(QFile::encodeName(modulo).constData(), 65534, 65534), 0);
        }
        if (c.que == kEnlace) {
            ASSERT_EQ(::symlink(QFile::encodeName(ejecutable).constData(), QFile::encodeName(modulo).constData()), 0);
        }
        VentanaNueva();
        IrADescarga(host);
        ASSERT_TRUE(Espera());
        ASSERT_TRUE(mensajes->lista().isEmpty()) << mensajes->textos().join(" / ").toStdString();
        EXPECT_EQ(pruebas::LeeBytes(modulo), nuevo);
        EXPECT_FALSE(QFileInfo(modulo).isSymLink());
        EXPECT_EQ(pruebas::ModoDe(modulo), c.esperado);
        // What was done with another user's file is said at the end.
        const QString listo = QStringLiteral("El Archivo se descargo e instalo correctamente.");
        EXPECT_EQ(hijo<QLabel>(QStringLiteral("LblEstadoDesc"))->text(),
                  c.que == kDeOtro ? listo + QStringLiteral("\nEl archivo que estaba en su lugar pertenecía a otro "
                                                            "usuario: se guardó una copia en el respaldo y el módulo "
                                                            "nuevo tiene los permisos predeterminados, no los de ese "
                                                            "archivo.")
                                   : listo);
        const QString respaldo = host + QStringLiteral("/BCK_ACTUALIZACIONES/MODVENTAS01.EXE");
        if (c.que == kPropio || c.que == kDeOtro) {
            EXPECT_EQ(pruebas::LeeBytes(respaldo), viejo);
            EXPECT_EQ(pruebas::ModoDe(respaldo), c.esperado);
        } else {
            EXPECT_FALSE(QFileInfo::exists(respaldo));
        }
    }
    EXPECT_EQ(pruebas::ModoDe(ejecutable), 0775);
    EXPECT_EQ(pruebas::LeeBytes(ejecutable), viejo);
}

// An installed module this user cannot read is a failed backup. Root reads everything, so as
// root the test runs itself again as another user.
TEST_F(Descarga, ModuloIlegibleEsRespaldoFallido) {
    if (::geteuid() == 0) {
        pruebas::RestauraEntorno entorno{"QT_QPA_PLATFORM"};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        const plataforma::ResultadoProceso r =
            plataforma::EjecutaYEspera(QStringLiteral("setpriv"),
                                       {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                        QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath(),
                                        QStringLiteral("--gtest_filter=Descarga.ModuloIlegibleEsRespaldoFallido")},
                                       {QDir::tempPath(), {}, 60000});
        EXPECT_TRUE(r.exito()) << r.salida.toStdString();
        EXPECT_TRUE(r.salida.contains("[  PASSED  ] 1 test")) << r.salida.toStdString();
        return;
    }
    const QString modulo = host + QStringLiteral("/MODVENTAS01.EXE");
    ASSERT_TRUE(pruebas::EscribeBytes(modulo, viejo));
    ASSERT_EQ(::chmod(QFile::encodeName(modulo).constData(), 0), 0);
    servidor->fija(kCamino, Respuesta{200, nuevo});
    IrADescarga(host);
    ASSERT_EQ(mensajes->lista().size(), 1);
    EXPECT_TRUE(mensajes->lista()[0].texto.startsWith(
        QStringLiteral("No se pudo realizar la copia de seguridad del módulo instalado")));
    // The system's reason, in Spanish as the rest of the message.
    EXPECT_TRUE(
        mensajes->lista()[0].texto.contains(QStringLiteral("No se pudo leer %1: Permiso denegado.").arg(modulo)))
        << mensajes->lista()[0].texto.toStdString();
    QTest::qWait(50);
    EXPECT_TRUE(servidor->pedidos().isEmpty());
    EXPECT_EQ(pagina(), 2);
    ASSERT_EQ(::chmod(QFile::encodeName(modulo).constData(), 0600), 0);
    EXPECT_EQ(pruebas::LeeBytes(modulo), viejo);
    EXPECT_FALSE(QFileInfo::exists(host + QStringLiteral("/BCK_ACTUALIZACIONES/MODVENTAS01.EXE")));
}

// A user who is not root installs into a host folder of their own: the backup folder, theirs
// too (made now or there before), is used.
TEST_F(Descarga, RespaldoEnCarpetaPropiaSinSerRoot) {
    if (::geteuid() == 0) return CorreComoOtroUsuario("Descarga.RespaldoEnCarpetaPropiaSinSerRoot");
    servidor->fija(kCamino, Respuesta{200, nuevo});
    const QString modulo = host + QStringLiteral("/MODVENTAS01.EXE");
    const QString bck = host + QStringLiteral("/BCK_ACTUALIZACIONES");
    for (const bool yaEstaba : {false, true}) {
        SCOPED_TRACE(yaEstaba ? "carpeta de respaldo ya hecha" : "carpeta de respaldo nueva");
        QDir(bck).removeRecursively();
        if (yaEstaba) {
            ASSERT_TRUE(QDir().mkpath(bck));
        }
        ASSERT_TRUE(pruebas::EscribeBytes(modulo, viejo));
        VentanaNueva();
        IrADescarga(host);
        ASSERT_TRUE(Espera());
        EXPECT_TRUE(mensajes->lista().isEmpty()) << mensajes->textos().join(" / ").toStdString();
        EXPECT_EQ(pagina(), 3);
        EXPECT_EQ(pruebas::LeeBytes(modulo), nuevo);
        EXPECT_EQ(pruebas::LeeBytes(bck + QStringLiteral("/MODVENTAS01.EXE")), viejo);
    }
}

// In a shared folder of root's with the sticky bit, the module's name held by another user (a
// link or a file of theirs) cannot be replaced: the wizard says so before the backup and the
// download, and leaves it as it is. The test makes the folder as root and installs as another user.
TEST_F(Descarga, NombreDeOtroUsuarioEnCarpetaCompartida) {
    const QByteArray variable = "PRUEBA_HOST_COMPARTIDO";
    if (::geteuid() == 0) {
        QTemporaryDir compartida(QDir::tempPath() + QStringLiteral("/compartida-XXXXXX"));
        ASSERT_TRUE(compartida.isValid());
        const QByteArray c = QFile::encodeName(compartida.path());
        ASSERT_EQ(::chmod(c.constData(), 01777), 0);
        pruebas::RestauraEntorno entorno{variable.constData()};
        qputenv(variable.constData(), c);
        for (const bool enlace : {true, false}) {
            SCOPED_TRACE(enlace ? "enlace de otro usuario" : "archivo de otro usuario");
            QDir(compartida.path()).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(compartida.path()));
            ASSERT_EQ(::chmod(c.constData(), 01777), 0);
            CreaHost(QStringLiteral("compartida"));
            for (const char* n : {"KX555RT.exe", "bases.TXT"})
                ASSERT_TRUE(QFile::copy(ruta(QStringLiteral("compartida/")) + QLatin1String(n),
                                        compartida.path() + u'/' + QLatin1String(n)));
            const QByteArray modulo = c + "/MODVENTAS01.EXE";
            if (enlace) {
                ASSERT_EQ(::symlink("/etc/hostname", modulo.constData()), 0);
            } else {
                ASSERT_TRUE(pruebas::EscribeBytes(QFile::decodeName(modulo), viejo));
            }
            ASSERT_EQ(::lchown(modulo.constData(), 65533, 65533), 0);
            CorreComoOtroUsuario("Descarga.NombreDeOtroUsuarioEnCarpetaCompartida");
            struct stat st {};
            ASSERT_EQ(::lstat(modulo.constData(), &st), 0);
            EXPECT_EQ(st.st_uid, 65533u);
            EXPECT_EQ(S_ISLNK(st.st_mode), enlace);
        }
        return;
    }
    const QString compartida = qEnvironmentVariable(variable.constData());
    ASSERT_FALSE(compartida.isEmpty());
    servidor->fija(kCamino, Respuesta{200, nuevo});
    IrADescarga(compartida);
    ASSERT_TRUE(Espera());
    ASSERT_EQ(mensajes->lista().size(), 1);
    const QString error =
        QStringLiteral("No se pudo escribir el archivo %1/MODVENTAS01.EXE: el nombre pertenece a otro usuario.")
            .arg(compartida);
    EXPECT_EQ(mensajes->lista()[0].texto, error);
    EXPECT_EQ(hijo<QLabel>(QStringLiteral("LblDescarga"))->text(),
              QStringLiteral("No se pudo instalar el módulo.\n") + error);
    QTest::qWait(50);
    EXPECT_TRUE(servidor->pedidos().isEmpty());
    // Nothing made: not even a backup of their file over the user's last one.
    EXPECT_EQ(QDir(compartida).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              (QStringList{"bases.TXT", "KX555RT.exe", "MODVENTAS01.EXE"}));
}

// A pipe planted at the module's name is not read: opening it for reading would wait for a
// writer for ever, and reading it would give an empty backup. Only a regular file is backed up;
// anything else there stops the install, saying so. Should the wizard wait on the pipe
// nonetheless, a writer comes after a while to free it, and the test fails.
TEST_F(Descarga, TuberiaEnElNombreNoSeRespalda) {
    const QString modulo = host + QStringLiteral("/MODVENTAS01.EXE");
    const QByteArray nativo = QFile::encodeName(modulo);
    ASSERT_EQ(::mkfifo(nativo.constData(), 0666), 0);
    servidor->fija(kCamino, Respuesta{200, nuevo});
    std::mutex m;
    std::condition_variable cv;
    bool listo = false;
    std::atomic_bool destrabado{false};
    std::thread guardia([&] {
        std::unique_lock l(m);
        if (cv.wait_for(l, std::chrono::seconds(10), [&] { return listo; })) return;
        // A reader waiting in open() counts: this open then succeeds and frees it.
        const int fd = ::open(nativo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            destrabado = true;
            ::close(fd);
        }
    });
    IrADescarga(host);
    {
        const std::lock_guard l(m);
        listo = true;
    }
    cv.notify_all();
    guardia.join();
    EXPECT_FALSE(destrabado);
    ASSERT_EQ(mensajes->lista().size(), 1);
    EXPECT_TRUE(
        mensajes->lista()[0].texto.endsWith(QStringLiteral("No se pudo leer %1: no es un archivo común.").arg(modulo)))
        << mensajes->lista()[0].texto.toStdString();
    QTest::qWait(50);
    EXPECT_TRUE(servidor->pedidos().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(host + QStringLiteral("/BCK_ACTUALIZACIONES/MODVENTAS01.EXE")));
    EXPECT_EQ(pagina(), 2);
    struct stat st {};
    ASSERT_EQ(::lstat(nativo.constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}
