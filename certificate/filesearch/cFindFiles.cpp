#include "certificate/filesearch/cFindFiles.h"

bool CoincideComodin(const QString&, const QString&) { return false; }
QStringList ListaNombresOrdenada(const QString&) { return {}; }

cFindFiles::cFindFiles(QObject* padre) : QObject(padre) {}
cFindFiles::cFindFiles(const QStringList& unidades, QObject* padre) : QObject(padre), colDrives_(unidades) {}
cFindFiles::~cFindFiles() = default;
void cFindFiles::Find(const QString&, const QString&, const QString&, int32_t, QString&) {}
void cFindFiles::StopSearch() { detener_ = true; }
double cFindFiles::GetFileDateTime(const QString&, int32_t) { return 0; }
double cFindFiles::GetDiskFreeSpace(const QString&, double&, double&) { return 0; }
QString cFindFiles::CompactPath(const QString& s, int32_t) { return s; }
bool cFindFiles::DrawIcon(const QString&, QPainter&, int, int, int, int) { return false; }
void cFindFiles::GetDriveInfo(const QString&, int32_t&, QString&, QString&) {}
QString cFindFiles::GetExecutable(const QString&) { return {}; }
bool cFindFiles::DriveIsReady(const QString&) { return false; }
QPixmap cFindFiles::LoadIcon(int32_t, const QString&) { return {}; }
QString cFindFiles::GetDriveType(const QString&) { return {}; }
bool cFindFiles::IsDirectory(const QString&) { return false; }
bool cFindFiles::FileExist(const QString&) { return false; }
QString cFindFiles::GetFormatSize(double) { return {}; }
QString cFindFiles::GetFileType(const QString&) { return {}; }
QString cFindFiles::BrowseForFolder(QWidget*, const QString&) { return {}; }
QString cFindFiles::GetFileName(const QString&) { return {}; }
QString cFindFiles::GetExtension(const QString&) { return {}; }
QString cFindFiles::GetDriveFromPath(const QString&) { return {}; }
QStringList cFindFiles::ColExtensions() const { return {}; }
void cFindFiles::setMaxFileSize(int64_t v) { maxFileSize_ = v; }
void cFindFiles::setMinFileSize(int64_t v) { minFileSize_ = v; }
void cFindFiles::setAttributes(int32_t v) { attributes_ = v + 32; }
void cFindFiles::SearchFolder(const QString&, QString&, uint64_t) {}
bool cFindFiles::MatchFileName(const QString&, bool) const { return false; }
void cFindFiles::AddFile(const QString&, double, bool) {}
bool cFindFiles::hayFiltroStat() const { return false; }
