// A bare Qt window program: shows one window with one line of text, so it pays the font set-up
// as any real window. Timed to its first paint like the program itself (libbench_primer_pintado).
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget w;
    w.setObjectName(QStringLiteral("Ventana"));
    w.setWindowTitle(QStringLiteral("Ventana"));
    w.resize(760, 530);
    auto* l = new QLabel(QStringLiteral("Asistente para Generar el Certificado Digital"), &w);
    l->move(16, 16);
    w.show();
    return app.exec();
}
