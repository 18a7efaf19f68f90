#pragma once
// Folder picker: a drive list and a folder list; the caller reads SelPath after it hides.
#include <QDialog>
#include <QListWidget>
#include <QString>

class QComboBox;
class QLabel;
class QPushButton;

// The old folder list: the ancestors of the open folder from its drive's root, indented, then
// its subfolders in name order. A double click or Enter opens a row; one click only highlights.
class DirList : public QListWidget {
    Q_OBJECT
public:
    explicit DirList(QWidget* padre = nullptr);
    const QString& path() const { return path_; }
    // Opens `carpeta` under the drive root `raiz`; false, and nothing changed, when it cannot
    // be read.
    bool setPath(const QString& carpeta, const QString& raiz);
    bool setPath(const QString& carpeta) { return setPath(carpeta, raiz_); }

Q_SIGNALS:
    void changed();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    QString path_;
    QString raiz_;
};

class FrmDir : public QDialog {
    Q_OBJECT
public:
    explicit FrmDir(QWidget* padre = nullptr);

    // The chosen folder: "/" for the root, no trailing "/" otherwise; empty after Cancelar.
    QString SelPath;

    void Form_Load();

public Q_SLOTS:
    void Drive1_Change();
    void Dir1_Change();
    void CmdAceptar_Click();
    void CmdCancelar_Click();
    void reject() override;  // the close box and Escape act as Cancelar

private:
    QLabel* Label1_ = nullptr;
    QComboBox* Drive1_ = nullptr;
    DirList* Dir1_ = nullptr;
    QLabel* LblDir_ = nullptr;
    QPushButton* CmdAceptar_ = nullptr;
    QPushButton* CmdCancelar_ = nullptr;
};
