#pragma once
// Folder walk that stops each folder at its first entry passing the filters, plus small
// file, drive and shell utilities.
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <cstdint>

class QPainter;
class QWidget;

// Case-insensitive wildcard test: "*" any run, "?" one character; "*.*" matches every name
// (names without a dot too) and a trailing ".*" also matches the bare name.
bool CoincideComodin(const QString& nombre, const QString& patron);

// Names of a folder's entries (no "." or ".."), sorted by name ignoring case (folded to upper
// case, bytes as tie-break): the order the old file system listed them.
QStringList ListaNombresOrdenada(const QString& carpeta);

class cFindFiles : public QObject {
    Q_OBJECT
public:
    explicit cFindFiles(QObject* padre = nullptr);
    // With a fixed drive list instead of the mounted volumes (tests).
    cFindFiles(const QStringList& unidades, QObject* padre = nullptr);
    ~cFindFiles() override;

    // Walks sDirPath (or every drive when empty). Archivo gets the full path of the first
    // entry of sDirPath that passes the filters; it is left as it was when none does.
    void Find(const QString& sDirPath, const QString& sPattern, const QString& sFileName, int32_t lFindOption,
              QString& Archivo);
    void StopSearch();

    // 0..2 creation/write/access date, 3..5 their hour and minute, 6..8 full; 0 otherwise.
    double GetFileDateTime(const QString& sPath, int32_t lOptionDate);
    // Always 0; the sizes go to the two out arguments, in bytes.
    double GetDiskFreeSpace(const QString& sDrive, double& FreeSpace, double& TotalSpace);
    QString CompactPath(const QString& sPath, int32_t lMaxChar);
    bool DrawIcon(const QString& SpathFile, QPainter& lHdc, int X, int Y, int lWidth, int lHeight);
    void GetDriveInfo(const QString& sDrive, int32_t& lSerialNumber, QString& sLabel, QString& sFileSystem);
    QString GetExecutable(const QString& sPath);
    bool DriveIsReady(const QString& sDrive);
    QPixmap LoadIcon(int32_t lIconSize, const QString& sFileName);
    QString GetDriveType(const QString& sDrive);
    bool IsDirectory(const QString& sPath);
    bool FileExist(const QString& strFile);
    QString GetFormatSize(double n_bytes);
    QString GetFileType(const QString& sPath);
    QString BrowseForFolder(QWidget* lHwndOwner, const QString& sTitle);
    QString GetFileName(const QString& sPath);
    QString GetExtension(const QString& sPath);
    QString GetDriveFromPath(const QString& sPath);

    const QStringList& ColFiles() const { return colFiles_; }
    const QStringList& ColDrives() const { return colDrives_; }
    QStringList ColExtensions() const;
    int32_t FilesCount() const { return filesCount_; }
    int32_t DirCount() const { return dirCount_; }
    double TotalSize() const { return totalSize_; }

    bool SearchSubDirs() const { return searchSubDirs_; }
    void setSearchSubDirs(bool bvalue) { searchSubDirs_ = bvalue; }
    // Sizes in whole bytes; 0 = no bound.
    int64_t MaxFileSize() const { return maxFileSize_; }
    void setMaxFileSize(int64_t CurValue);
    int64_t MinFileSize() const { return minFileSize_; }
    void setMinFileSize(int64_t CurValue);
    // Dates as days since 30 December 1899 (fraction = time of day); 0 = no bound.
    double DateCreationTo() const { return fechas_[0]; }
    void setDateCreationTo(double dValue) { fechas_[0] = dValue; }
    double DateCreationFrom() const { return fechas_[1]; }
    void setDateCreationFrom(double dValue) { fechas_[1] = dValue; }
    double DateLastModifiedFrom() const { return fechas_[2]; }
    void setDateLastModifiedFrom(double dValue) { fechas_[2] = dValue; }
    double DateLastModifiedTo() const { return fechas_[3]; }
    void setDateLastModifiedTo(double dValue) { fechas_[3] = dValue; }
    double DateLastAccessTo() const { return fechas_[4]; }
    void setDateLastAccessTo(double dValue) { fechas_[4] = dValue; }
    double DateLastAccessFrom() const { return fechas_[5]; }
    void setDateLastAccessFrom(double dValue) { fechas_[5] = dValue; }
    // The word an entry must have exactly; stores the value given plus 32 (the archive bit).
    // Throws plataforma::ErrorApp (overflow, 6) above 2147483615.
    int32_t Attributes() const { return attributes_; }
    void setAttributes(int32_t lValue);

Q_SIGNALS:
    void GetFile(const QString& ruta);
    void InitSearch();
    void EndSearch();

private:
    void SearchFolder(const QString& ruta, QString& resultado, uint64_t dispositivo);
    bool MatchFileName(const QString& ruta, bool esCarpeta) const;
    void AddFile(const QString& ruta, double tamano, bool esCarpeta);
    bool hayFiltroStat() const;
    static QString GetFileNameDe(const QString& sPath);

    int32_t filesCount_ = 0;
    int32_t dirCount_ = 0;
    double totalSize_ = 0;
    QStringList colFiles_;
    QStringList colDrives_;
    bool searchSubDirs_ = true;
    int64_t maxFileSize_ = 0;
    int64_t minFileSize_ = 0;
    bool detener_ = false;
    bool buscando_ = false;
    int32_t attributes_ = 0;
    int32_t findOption_ = 0;
    QStringList patrones_;
    QString nombreBuscado_;
    double fechas_[6] = {0, 0, 0, 0, 0, 0};
};
