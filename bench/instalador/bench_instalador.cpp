// Installs the module through the installer wizard from a given site (bench/instalador.sh
// starts one on 127.0.0.1), over an installed module that it backs up first, and prints the
// whole run's time, the transfer's alone and the process's peak resident memory before and
// after: the body is written as it arrives, so the peak must not grow by the file's size.
#include "certificate/DescargaPorPartes.h"
#include "installer/FrmInstaladorExe.h"
#include "platform/red.h"
#include "platform/rutas.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

// VmHWM (peak) and VmRSS (now) of this process, in KiB.
qint64 Memoria(const char* clave) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith(clave)) return l.mid(qstrlen(clave)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "uso: bench_instalador <sitio> <bytes esperados> [modulo instalado]\n");
        return 2;
    }
    const qint64 esperados = QByteArray(argv[2]).toLongLong();
    QTemporaryDir raiz;
    const QString host = raiz.path() + QStringLiteral("/host");
    const QString tmp = raiz.path() + QStringLiteral("/tmp");
    QDir().mkpath(host);
    QDir().mkpath(tmp);
    for (const char* n : {"KX555RT.exe", "bases.TXT"}) {
        QFile f(host + u'/' + QLatin1String(n));
        f.open(QIODevice::WriteOnly);
        f.write("x");
    }
    const QString modulo = host + QStringLiteral("/MODVENTAS01.EXE");
    const QString anterior = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    if (!anterior.isEmpty() && !QFile::copy(anterior, modulo)) {
        std::fprintf(stderr, "no se pudo copiar %s\n", argv[3]);
        return 2;
    }
    // On disk before the clock starts, as the work by hand has it: the run flushes only what
    // it writes.
    for (const QString& r : {modulo, host}) {
        const int fd = ::open(QFile::encodeName(r).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        ::fsync(fd);
        ::close(fd);
    }
    plataforma::FijaCarpetaTemporal(tmp);
    qputenv("TEMP", tmp.toUtf8());
    plataforma::FijaSitioWeb(QString::fromLocal8Bit(argv[1]));
    FrmInstaladorExe::FijaGanchoTermina([] {});

    FrmInstaladorExe w;
    w.NombreExe = QStringLiteral("MODVENTAS01.EXE");
    w.Form_Load();
    w.show();
    auto* paginas = w.findChild<QStackedWidget*>(QStringLiteral("SSTab1"));
    w.findChild<QPushButton*>(QStringLiteral("CmdSiguiente_0"))->click();
    w.findChild<QLineEdit*>(QStringLiteral("TxtRuta"))->setText(host);
    QApplication::processEvents();
    const qint64 picoAntes = Memoria("VmHWM:");
    QElapsedTimer reloj;
    reloj.start();
    // The end page shows once the module is installed; an error keeps the download page.
    QEventLoop espera;
    QObject::connect(paginas, &QStackedWidget::currentChanged, &espera, [&](int i) {
        if (i == 3) espera.quit();
    });
    QTimer::singleShot(600000, &espera, &QEventLoop::quit);
    // The transfer: from the request (the click returns once the backup is made and the
    // request sent) to the last byte written.
    double inicioTransferencia = 0, finTransferencia = 0;
    QObject::connect(w.findChild<DescargaPorPartes*>(QStringLiteral("Inet1")), &DescargaPorPartes::progreso,
                     [&](qint64 n, qint64 total) {
                         if (n == total) finTransferencia = reloj.nsecsElapsed() / 1e9;
                     });
    w.findChild<QPushButton*>(QStringLiteral("CmdSiguiente_1"))->click();
    inicioTransferencia = reloj.nsecsElapsed() / 1e9;
    if (paginas->currentIndex() != 3) espera.exec();
    const bool fin = paginas->currentIndex() == 3;
    const double segundos = reloj.nsecsElapsed() / 1e9;
    const qint64 tam = QFileInfo(modulo).size();
    const bool respaldado =
        anterior.isEmpty() ||
        QFileInfo(host + QStringLiteral("/BCK_ACTUALIZACIONES/MODVENTAS01.EXE")).size() == QFileInfo(anterior).size();
    const bool ok = fin && tam == esperados && respaldado;
    std::printf(
        "asistente: %.3f s transferencia: %.3f s bytes: %lld estado: %s pico_antes_kib: %lld "
        "pico_despues_kib: %lld\n",
        segundos, finTransferencia - inicioTransferencia, static_cast<long long>(tam), ok ? "completo" : "FALLO",
        static_cast<long long>(picoAntes), static_cast<long long>(Memoria("VmHWM:")));
    return ok ? 0 : 1;
}
