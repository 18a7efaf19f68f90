#pragma once
// Wizard that installs one module of the host system: finds the host's folder, backs up the
// installed module, downloads the new one and puts it in place; also registers the module in
// the host databases.
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class DescargaPorPartes;

class FrmInstaladorExe : public QWidget {
    Q_OBJECT
public:
    explicit FrmInstaladorExe(QWidget* padre = nullptr);
    ~FrmInstaladorExe() override;

    // File name of the module executable to install (a plain name, set before the download).
    QString NombreExe;

    void Form_Load();

    // Full path of the first copy of the file under the search roots, or "No encontrado".
    // With `Acompanante`, the first copy whose folder also holds that file, else the first copy.
    // The walk runs off this thread; the window keeps painting meanwhile.
    QString BuscarArchivo(const QString& ArchivoBuscado, const QString& Acompanante = {});

    // ---- Registration in the host databases ----
    // Menu statement of a known module (CodigoTarea gets its task code), else "" and
    // CodigoTarea untouched.
    QString GeneraInsertMenu(const QString& Opcion, QString& CodigoTarea);
    // Registers NombreExe's menu row and the users' task rows in every database of BASES.txt.
    void AutorizaEInserta();
    // Looks for the host's executable from the search folder (see FijaCarpetaBusquedaCN).
    bool ExisteCN(QString& Ruta);

    // The host folder the wizard works on (read by tests and the registration).
    const QString& RutaSistema() const { return RutaSistema_; }

    // Ends the program (Cancelar confirmed, Finalizar). Tests replace it; empty restores.
    static void FijaGanchoTermina(std::function<void()> g);
    // Folder ExisteCN searches; empty restores the default ("/").
    static void FijaCarpetaBusquedaCN(const QString& carpeta);

public Q_SLOTS:
    void CmdSiguiente_Click(int Index);
    void CmdCancelar_Click(int Index);
    void CmdFin_Click();
    void CmdUbicar_Click();
    void CmdIndicarMan_Click();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;

private:
    void DescargarModulo();
    void alProgresar(qint64 recibidos, qint64 total);
    void pintaProgreso();
    void alTerminar(bool ok, const QString& descripcion);
    void quedaConError(const QString& encabezado, const QString& motivo);
    void habilitaUbicacion(bool si);

    QString RutaSistema_;
    std::atomic_bool detenerBusqueda_{false};
    bool buscando_ = false;
    qint64 recibidos_ = 0;
    qint64 total_ = 0;
    // The progress shown at most every kPintaMs: each repaint lays the label's text out again.
    static constexpr int kPintaMs = 50;
    bool pintaPendiente_ = false;
    QTimer pinta_;
    QElapsedTimer pintado_;       // since the last repaint
    bool anteriorAjeno_ = false;  // another user's file stood at the module's name

    QStackedWidget* SSTab1_ = nullptr;
    QPushButton* CmdSiguiente_[3] = {};
    QPushButton* CmdCancelar_[2] = {};
    QPushButton* CmdFin_ = nullptr;
    QPushButton* CmdUbicar_ = nullptr;
    QPushButton* CmdIndicarMan_ = nullptr;
    QLineEdit* TxtRuta_ = nullptr;
    QLabel* LblBuscando_ = nullptr;
    QLabel* LblInfo_ = nullptr;
    QLabel* LblDescarga_ = nullptr;
    QProgressBar* ProgressBar1_ = nullptr;
    QLabel* LblEstadoDesc_ = nullptr;
    DescargaPorPartes* Inet1_ = nullptr;
};
