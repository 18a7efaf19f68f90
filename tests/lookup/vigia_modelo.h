#pragma once
// Qt's model tester over a model for the life of a scope; its complaints are gathered instead of
// printed, so that a test can expect none.
#include <QAbstractItemModelTester>
#include <QStringList>
#include <QtGlobal>

namespace pruebas {

class VigiaModelo {
public:
    explicit VigiaModelo(QAbstractItemModel* modelo) {
        quejas_().clear();
        previo_() = qInstallMessageHandler(&Anota);
        tester_ = new QAbstractItemModelTester(modelo, QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    ~VigiaModelo() {
        delete tester_;
        qInstallMessageHandler(previo_());
    }
    VigiaModelo(const VigiaModelo&) = delete;
    VigiaModelo& operator=(const VigiaModelo&) = delete;

    // What the tester found wrong so far.
    QStringList quejas() const { return quejas_(); }

private:
    static void Anota(QtMsgType tipo, const QMessageLogContext& contexto, const QString& texto) {
        if (tipo == QtWarningMsg && contexto.category && qstrcmp(contexto.category, "qt.modeltest") == 0) {
            quejas_() << texto;
            return;
        }
        if (previo_()) previo_()(tipo, contexto, texto);
    }
    static QStringList& quejas_() {
        static QStringList q;
        return q;
    }
    static QtMessageHandler& previo_() {
        static QtMessageHandler p = nullptr;
        return p;
    }
    QAbstractItemModelTester* tester_;
};

}  // namespace pruebas
