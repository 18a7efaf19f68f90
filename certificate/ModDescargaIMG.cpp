#include "certificate/ModDescargaIMG.h"

#include "certificate/filesearch/cFindFiles.h"
#include "certificate/imagenes/imagen_auxiliar.h"
#include "configuracion.h"
#include "foundation/common/archivos.h"
#include "foundation/common/utilidades.h"
#include "platform/red.h"
#include "platform/rutas.h"
#include "platform/texto.h"
#include "platform/vbcompat.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QNetworkDiskCache>
#include <QPixmap>

namespace {
// What the site sends is bounded: the list is read whole, and a picture fills a small box.
constexpr qint64 kMaxLista = 1024 * 1024;
constexpr qint64 kMaxImagen = 16 * 1024 * 1024;

QString CarpetaWeb() {
    return plataforma::SitioWeb() + QStringLiteral(CFG_CARPETA_IMAGENES) + plataforma::NombreEjecutable();
}

// Regular files of the folder matching "*.jpg", in the old listing order.
QStringList ListaJpg(const QString& carpeta) {
    QStringList salida;
    for (const QString& n : ListaNombresOrdenada(carpeta))
        if (CoincideComodin(n, QStringLiteral("*.jpg")) && QFileInfo(plataforma::Ruta(carpeta, n)).isFile())
            salida << n;
    return salida;
}
}  // namespace

QString ModDescargaIMG::ArchivoLista() {
    return plataforma::Ruta(plataforma::CarpetaPrograma(), QStringLiteral("listaimagenes_web.txt"));
}

QPixmap ModDescargaIMG::ImagenAuxiliar() {
    // Decoded at build time; the pixels are wrapped, not copied, until the pixmap takes them.
    const QImage imagen(reinterpret_cast<const uchar*>(kImagenAuxiliarPixeles), kImagenAuxiliarAncho,
                        kImagenAuxiliarAlto, kImagenAuxiliarAncho * 4, QImage::Format_RGB32);
    return QPixmap::fromImage(imagen);
}

bool ModDescargaIMG::NombreSimple(const QString& nombre) {
    if (nombre.isEmpty() || nombre == QLatin1String(".") || nombre == QLatin1String("..")) return false;
    for (const QChar c : nombre)
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f) return false;
    return true;
}

void ModDescargaIMG::BorrarCacheWeb() {
    // An empty cache holds nothing of the site: the manager and its cache are not made just to
    // find that out, so a start without the site makes neither.
    if (!CacheConArchivos(plataforma::CarpetaCacheRed())) return;
    BorraCacheDeSitio(plataforma::CacheRed(), plataforma::SitioWeb());
}

void ModDescargaIMG::DescargarImagenesWeb(const QString& carpeta, bool& falla) {
    paginas_ = std::make_unique<ClsBorraCache>();
    BorrarCacheWeb();
    const QString lista = ArchivoLista();
    // The list follows the pictures' rules: only in a folder of the user's own, and whatever
    // stands at its name (a link, dangling or not) is removed, never written through.
    if (!plataforma::CarpetaPropia(plataforma::CarpetaPrograma()) || !plataforma::LiberaNombre(lista)) {
        falla = true;
        return;
    }
    const QString base = CarpetaWeb();
    const plataforma::ResultadoDescarga r = plataforma::DescargaArchivo(
        QUrl(base + QStringLiteral("/lista.txt")), lista, plataforma::kLimiteDescargaMs, kMaxLista);
    if (!r.ok) {
        falla = true;
        return;
    }
    QStringList lineas;
    plataforma::LeeLineas(lista, &lineas);  // unreadable: no lines
    // Without its folder a picture would land in "/" or the working folder; in a folder
    // others can write, a planted entry could redirect what is deleted or written.
    const bool hayCarpeta = plataforma::CarpetaPropia(carpeta);
    CantidadImagenes = 0;
    for (const QString& linea : lineas) {
        ++CantidadImagenes;
        if (linea.isEmpty() || !hayCarpeta) continue;
        // Names come from the network: only plain names inside the picture folder.
        if (!NombreSimple(linea)) continue;
        const QString local = plataforma::Ruta(carpeta, linea);
        const QFileInfo fi(local);
        if (fi.exists() || fi.isSymLink()) {
            if (fi.isDir() && !fi.isSymLink()) continue;
            QFile::remove(local);
        }
        QUrl url(base);
        url.setPath(url.path() + u'/' + linea);  // percent-encoded as one segment
        plataforma::DescargaArchivo(url, local, plataforma::kLimiteDescargaMs, kMaxImagen);
    }
}

void ModDescargaIMG::MostrarImagenPublicidad(QLabel* PicPublicidad, const QString& carpeta) {
    const QStringList nombres = carpeta.isEmpty() ? QStringList() : ListaJpg(carpeta);
    QStringList pb;
    for (const QString& n : nombres)
        if (n.startsWith(QLatin1String("PB_"), Qt::CaseInsensitive)) pb << n;

    if (ImagenSiguiente.isEmpty()) ImagenSiguiente = QStringLiteral("1");
    LinkPublicidad.clear();
    if (gTarnel2Utilidades().TextoAMoneda(ImagenSiguiente) > CantidadImagenes) ImagenSiguiente = QStringLiteral("1");
    double n = gTarnel2Utilidades().TextoAMoneda(ImagenSiguiente);
    if (pb.isEmpty()) {
        // Nothing to show: the next picture that comes starts the rotation from the first.
        ImagenSiguiente = QStringLiteral("1");
        return;
    }
    if (n < 1 || n > pb.size() || n != static_cast<int>(n)) n = 1;
    const int i = static_cast<int>(n);
    ImagenSiguiente = QString::number(i + 1);

    const QString nombre = pb[i - 1];
    QImageReader lector(plataforma::Ruta(carpeta, nombre));
    const QImage imagen = lector.read();
    // A picture that cannot be loaded is skipped: the next call tries the next one.
    if (imagen.isNull()) return;
    if (PicPublicidad) PicPublicidad->setPixmap(QPixmap::fromImage(imagen));
    QString link = nombre;
    link.remove(QStringLiteral("PB_"), Qt::CaseInsensitive);
    link.remove(QStringLiteral(".jpg"), Qt::CaseInsensitive);
    LinkPublicidad = link;
}

ModDescargaIMG& ModuloImagenes() {
    static ModDescargaIMG modulo;
    return modulo;
}

void DescargarImagenesWeb(const QString& carpeta, bool& falla) {
    ModuloImagenes().DescargarImagenesWeb(carpeta, falla);
}

void MostrarImagenPublicidad(QLabel* PicPublicidad, const QString& carpeta) {
    ModuloImagenes().MostrarImagenPublicidad(PicPublicidad, carpeta);
}

QString& LinkPublicidad() { return ModuloImagenes().LinkPublicidad; }
