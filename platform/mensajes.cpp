#include "platform/mensajes.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScopeGuard>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace plataforma {

namespace {
GanchoMsgBox gMsg;
GanchoInputBox gInput;

QString Normaliza(QString s) {
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(u'\r', u'\n');
    return s;
}

// A box without Cancel, Abort or a lone OK ignores Escape and the close box, as the old one
// did; left alone, Qt would answer No for them.
class SinEscape : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Close) {
            e->ignore();
            return true;
        }
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->matches(QKeySequence::Cancel)) return true;
        return QObject::eventFilter(o, e);
    }
};

// The outermost window that owns `w` (a dialog's owner, and so on up).
QWidget* Exterior(QWidget* w) {
    while (w->parentWidget()) w = w->parentWidget()->window();
    return w;
}

// The window a box is shown over: the active one, else the modal one the user is held in,
// else the one window every visible window belongs to (the operator is working in another
// program meanwhile).
QWidget* VentanaDelCuadro() {
    if (QWidget* w = QApplication::activeWindow()) return w;
    if (QWidget* w = QApplication::activeModalWidget()) return w;
    QWidget* unica = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || (w->windowType() != Qt::Window && w->windowType() != Qt::Dialog)) continue;
        QWidget* e = Exterior(w);
        if (unica && unica != e) return nullptr;
        unica = e;
    }
    return unica;
}

// The program's main window (the wizard, the assistant; not a dialog) a box belongs to: the
// outermost owner of the window it is shown over, else the only main window showing.
const QWidget* VentanaPrincipal(QWidget* ventana) {
    if (ventana && Exterior(ventana)->windowType() == Qt::Window) return Exterior(ventana);
    const QWidget* unica = nullptr;
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->windowType() != Qt::Window) continue;
        if (unica) return nullptr;
        unica = w;
    }
    return unica;
}

// A box given no title carries the program's: its main window's caption, else the program's
// display name. The executable's bare name means nothing to the operator.
QString TituloOApp(const QString& t) { return t.isEmpty() ? QGuiApplication::applicationDisplayName() : t; }
QString TituloDelCuadro(const QString& t, QWidget* ventana) {
    if (!t.isEmpty()) return t;
    const QWidget* principal = VentanaPrincipal(ventana);
    return principal && !principal->windowTitle().isEmpty() ? principal->windowTitle() : TituloOApp(t);
}

// The window system draws the title in its own font beside its buttons and cuts what does
// not fit ("Aviso a... erador"): the box is as wide as its title in bold, with room for an
// icon and three buttons on the bar, though never wider than the screen or than Qt lets a box
// be. The row of buttons spans the box, so it carries that width.
void AnchoParaElTitulo(QMessageBox& box) {
    auto* botones = box.findChild<QDialogButtonBox*>();
    if (!botones) return;
    QFont fuente = box.font();
    fuente.setBold(true);
    const QFontMetrics fm(fuente);
    int ancho = fm.horizontalAdvance(box.windowTitle()) + 6 * fm.height();
    if (const QScreen* pantalla = box.screen()) {
        // Qt's box never grows past the screen up to 1024 pixels wide, else 480 less than it and
        // at most 1000: a wider row would put its buttons outside the box.
        const int libre = pantalla->availableGeometry().width();
        const int limite = libre <= 1024 ? libre : std::min(libre - 480, 1000);
        const QMargins m = box.layout() ? box.layout()->contentsMargins() : QMargins();
        ancho = std::min(ancho, limite - m.left() - m.right());
    }
    botones->setMinimumWidth(ancho);
}

bool HayInterfaz() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}
}  // namespace

QList<int> BotonesDeEstilo(int estilo) {
    switch (estilo & 7) {
    case vbOKCancel: return {vbOK, vbCancel};
    case vbAbortRetryIgnore: return {vbAbort, vbRetry, vbIgnore};
    case vbYesNoCancel: return {vbYes, vbNo, vbCancel};
    case vbYesNo: return {vbYes, vbNo};
    case vbRetryCancel: return {vbRetry, vbCancel};
    default: return {vbOK};
    }
}

int BotonPorDefecto(int estilo) {
    const QList<int> b = BotonesDeEstilo(estilo);
    const int i = (estilo & 0x300) >> 8;
    return b.value(i < b.size() ? i : 0);
}

int MsgBox(const QString& prompt, int estilo, const QString& titulo) {
    if (gMsg) return gMsg(prompt, estilo, titulo);
    if (!HayInterfaz()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(TituloOApp(titulo)), qPrintable(Normaliza(prompt)));
        return BotonPorDefecto(estilo);
    }
    QWidget* ventana = VentanaDelCuadro();
    // On the heap: the window it is shown over may be deleted while it is up, and the box with it.
    const QPointer<QMessageBox> box = new QMessageBox(ventana);
    const auto borra = qScopeGuard([&box] { delete box.data(); });
    box->setWindowTitle(Normaliza(TituloDelCuadro(titulo, ventana)));
    // Database and service texts come from outside: never read as markup or links.
    box->setTextFormat(Qt::PlainText);
    box->setText(Normaliza(prompt));
    // An address or an error shown there can be copied.
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    switch (estilo & 0x70) {
    case vbCritical: box->setIcon(QMessageBox::Critical); break;
    case vbQuestion: box->setIcon(QMessageBox::Question); break;
    case vbExclamation: box->setIcon(QMessageBox::Warning); break;
    case vbInformation: box->setIcon(QMessageBox::Information); break;
    default: box->setIcon(QMessageBox::NoIcon); break;
    }
    struct Def {
        int codigo;
        QMessageBox::StandardButton boton;
        const char* texto;
    };
    static const Def defs[] = {
        {vbOK, QMessageBox::Ok, "Aceptar"},
        {vbCancel, QMessageBox::Cancel, "Cancelar"},
        {vbAbort, QMessageBox::Abort, "Anular"},
        {vbRetry, QMessageBox::Retry, "Reintentar"},
        {vbIgnore, QMessageBox::Ignore, "Omitir"},
        {vbYes, QMessageBox::Yes, "Sí"},
        {vbNo, QMessageBox::No, "No"},
    };
    const QList<int> botones = BotonesDeEstilo(estilo);
    QMap<QAbstractButton*, int> codigos;
    for (int c : botones) {
        for (const Def& d : defs) {
            if (d.codigo != c) continue;
            QPushButton* b = box->addButton(d.boton);
            b->setText(QString::fromUtf8(d.texto));
            b->setObjectName(QStringLiteral("Boton%1").arg(c));
            codigos.insert(b, c);
            if (c == BotonPorDefecto(estilo)) box->setDefaultButton(b);
        }
    }
    // Escape/close: Cancel when offered, else Abort, else the only button (old rule).
    const int escape = botones.contains(vbCancel)  ? vbCancel
                       : botones.contains(vbAbort) ? vbAbort
                       : botones.size() == 1       ? botones.first()
                                                   : 0;
    for (auto it = codigos.cbegin(); it != codigos.cend(); ++it)
        if (it.value() == escape) box->setEscapeButton(it.key());
    SinEscape sinEscape;
    if (!escape) box->installEventFilter(&sinEscape);
    AnchoParaElTitulo(*box);
    box->exec();
    QAbstractButton* pulsado = box ? box->clickedButton() : nullptr;
    if (pulsado && codigos.contains(pulsado)) return codigos.value(pulsado);
    return escape ? escape : BotonPorDefecto(estilo);
}

std::optional<QString> InputBox(const QString& prompt, const QString& titulo, const QString& predeterminado,
                                bool oculto) {
    if (gInput) return gInput(prompt, titulo, predeterminado, oculto);
    if (!HayInterfaz()) return std::nullopt;
    QWidget* ventana = VentanaDelCuadro();
    const QPointer<QInputDialog> d = new QInputDialog(ventana);  // on the heap, as the MsgBox
    const auto borra = qScopeGuard([&d] { delete d.data(); });
    d->setWindowTitle(TituloDelCuadro(titulo, ventana));
    d->setLabelText(Normaliza(prompt));
    for (QLabel* l : d->findChildren<QLabel*>()) l->setTextFormat(Qt::PlainText);
    d->setTextValue(predeterminado);
    d->setTextEchoMode(oculto ? QLineEdit::Password : QLineEdit::Normal);
    d->setOkButtonText(QStringLiteral("Aceptar"));
    d->setCancelButtonText(QStringLiteral("Cancelar"));
    if (d->exec() != QDialog::Accepted || !d) return std::nullopt;
    return d->textValue();
}

void FijaGanchoMsgBox(GanchoMsgBox g) { gMsg = std::move(g); }
void FijaGanchoInputBox(GanchoInputBox g) { gInput = std::move(g); }

}  // namespace plataforma
