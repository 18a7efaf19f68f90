/*
 * Holds a zero-filled byte buffer that can be copied to and from spans and scanned for a
 * zero-terminated Latin-1 string, and walks a QNetworkDiskCache's folder to list and delete
 * entries. Every copy or scan checks its length against both the buffer and the other side, and
 * does nothing or returns empty when it does not fit. BorraCacheDeSitio takes the whole address
 * list from DireccionesCache before removing anything.
 */
#include "certificate/ClsBorraCache.h"

#include <QDirIterator>
#include <QNetworkDiskCache>

#include <cstring>

void ClsBorraCache::Allocate(int32_t lCount) {
    // Freed first, so a count of zero or less leaves no buffer and Handle returns null.
    LiberarMemoria();
    if (lCount > 0) buffer_.assign(static_cast<size_t>(lCount), std::byte{0});
}

void ClsBorraCache::LeerDe(std::span<std::byte> destino, int32_t lLength) const {
    if (lLength <= 0 || static_cast<size_t>(lLength) > destino.size() || static_cast<size_t>(lLength) > buffer_.size())
        return;
    std::memcpy(destino.data(), buffer_.data(), static_cast<size_t>(lLength));
}

void ClsBorraCache::EscribirA(std::span<const std::byte> origen, int32_t lLength) {
    if (lLength <= 0 || static_cast<size_t>(lLength) > origen.size() || static_cast<size_t>(lLength) > buffer_.size())
        return;
    std::memcpy(buffer_.data(), origen.data(), static_cast<size_t>(lLength));
}

QString ClsBorraCache::ExtraerUrlCache(int32_t desplazamiento, int32_t lMax) const {
    if (desplazamiento < 0 || lMax <= 0 || static_cast<size_t>(desplazamiento) >= buffer_.size()) return {};
    // The scan stops at the buffer's end: with 10 bytes, offset 4 and lMax 20, fin is 10 and 6
    // bytes are searched.
    const size_t fin = std::min(buffer_.size(), static_cast<size_t>(desplazamiento) + static_cast<size_t>(lMax));
    const auto* inicio = reinterpret_cast<const char*>(buffer_.data()) + desplazamiento;
    const void* nulo = std::memchr(inicio, 0, fin - static_cast<size_t>(desplazamiento));
    // Text that runs to the limit without a zero byte yields "", not a partial string.
    if (!nulo) return {};
    return QString::fromLatin1(inicio, static_cast<const char*>(nulo) - inicio);
}

namespace {
// Every file of the cache folder, as the cache lays them out.
QDirIterator ArchivosCache(const QString& carpeta) {
    return QDirIterator(carpeta, QDir::Files, QDirIterator::Subdirectories);
}
}  // namespace

QList<QUrl> DireccionesCache(QNetworkDiskCache& cache) {
    QList<QUrl> lista;
    const QString carpeta = cache.cacheDirectory();
    if (carpeta.isEmpty()) return lista;
    QDirIterator it = ArchivosCache(carpeta);
    while (it.hasNext()) {
        const QNetworkCacheMetaData datos = cache.fileMetaData(it.next());
        // Files whose metadata cannot be read, or that have no valid URL, are skipped.
        if (datos.isValid() && datos.url().isValid()) lista.append(datos.url());
    }
    return lista;
}

// Only checks that some file exists in the folder tree; its metadata is not read.
bool CacheConArchivos(const QString& carpeta) { return !carpeta.isEmpty() && ArchivosCache(carpeta).hasNext(); }

int BorraCacheDeSitio(QNetworkDiskCache& cache, const QString& sitio) {
    if (sitio.isEmpty()) return 0;
    int borradas = 0;
    // A snapshot first: deleting while walking the folder would skip entries.
    for (const QUrl& url : DireccionesCache(cache))
        if (url.toString().contains(sitio, Qt::CaseInsensitive) && cache.remove(url)) ++borradas;
    return borradas;
}
