// Loaded into a program with LD_PRELOAD: ends it as soon as the window whose object name is in
// BENCH_VENTANA has been painted for the first time, so that its start is timed to what the user
// first sees. The program itself is not changed.
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <cstdio>

#include <unistd.h>

namespace {

class AlPrimerPintado : public QObject {
public:
    explicit AlPrimerPintado(QString nombre) : nombre_(std::move(nombre)) {}
    bool eventFilter(QObject* objeto, QEvent* e) override {
        if (!visto_ && e->type() == QEvent::Paint && objeto->isWidgetType() && objeto->objectName() == nombre_) {
            visto_ = true;
            // The window's whole first paint (its controls too) and its hand-over to the screen
            // end before the event loop runs this.
            QTimer::singleShot(0, [] {
                std::fflush(nullptr);
                ::_exit(0);
            });
        }
        return false;
    }

private:
    QString nombre_;
    bool visto_ = false;
};

void Instala() {
    const QString nombre = qEnvironmentVariable("BENCH_VENTANA");
    if (!nombre.isEmpty()) QCoreApplication::instance()->installEventFilter(new AlPrimerPintado(nombre));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Instala)
