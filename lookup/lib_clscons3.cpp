// The lookup class: statements, the hand-off with the windows and the option pickers.
#include "lookup/lib_clscons3.h"

#include "foundation/common/archivos.h"
#include "foundation/common/cfg.h"
#include "foundation/data/db_dll.h"
#include "lookup/anchos_consulta.h"
#include "lookup/lib_frmcons3.h"
#include "lookup/lib_frmcons3tree.h"
#include "lookup/sentencia_consulta.h"
#include "platform/mensajes.h"
#include "platform/rutas.h"
#include "platform/texto.h"
#include "platform/vbcompat.h"

#include <QDebug>
#include <QFileInfo>
#include <QTimer>

using plataforma::IgualCI;
using plataforma::TrimBlancos;

namespace {

// Marks a call in progress; a second lookup on the same object while one is shown returns.
class Ocupada {
public:
    explicit Ocupada(bool& b) : b_(b), libre_(!b) {
        if (libre_)
            b_ = true;
        else
            qWarning("Consulta: ya hay una consulta abierta en este objeto");
    }
    ~Ocupada() {
        if (libre_) b_ = false;
    }
    bool libre() const { return libre_; }

private:
    bool& b_;
    bool libre_;
};

}  // namespace

Lib_ClsCons3::Lib_ClsCons3(LectorCfg cfg)
    : cfg_(cfg ? std::move(cfg) : LectorCfg([](const QString& clave) { return Cfg(clave); })) {
    CmpsDevueltos = std::make_shared<QStringList>();
    Valores = std::make_shared<QStringList>();
    MuestraStock = cfg_(QStringLiteral("MostrarStockenConsultas"));
    QVariant* niveles[] = {&StkNivel1, &StkNivel2, &StkNivel3, &StkNivel4};
    for (int i = 0; i < 4; ++i) {
        const QString v = cfg_(QStringLiteral("Stk_Nivel%1").arg(i + 1));
        *niveles[i] = v.isEmpty() ? QVariant(0) : QVariant(v);
    }
    UsaConsultaLike = cfg_(QStringLiteral("UsaConsultaLike")).compare(QStringLiteral("SI"), Qt::CaseInsensitive) == 0;
}

Lib_ClsCons3::~Lib_ClsCons3() {
    CmpsDevueltos.reset();
    Valores.reset();
}

DB_Dll& Lib_ClsCons3::BaseActiva() { return Base ? *Base : gDB(); }

void Lib_ClsCons3::Muestra(Lib_FrmCons3& w) {
    w.load();
    if (alMostrar) QTimer::singleShot(0, &w, [this, &w] { alMostrar(w); });
    w.exec();
}

void Lib_ClsCons3::ConsultaSearch(QString SQL, std::shared_ptr<QStringList>& CmpsDevueltos, const QString& Clave,
                                  QString& CampoBusqueda, QString& Where, const QString& SentenciaOpcional,
                                  bool TreeView, const QString& ValoresDefault) {
    Ocupada guarda(ocupada_);
    if (!guarda.libre()) return;
    DB_Dll& base = BaseActiva();
    consultas::EntradaConsulta e;
    e.sql = SQL;
    e.where = Where;
    e.campoBusqueda = CampoBusqueda;
    e.sentenciaOpcional = SentenciaOpcional;
    e.limite = consultas::LimiteFilas(cfg_(QStringLiteral("TopConsArt")));
    e.usarMascaras = gUsarMascarasConsultas;
    const consultas::SalidaConsulta s = consultas::ArmaSentencia(
        e, [this](const QString& nombre) { return consultas::BuscaMascara(gRutaMascaraConsultas, nombre); },
        [&base](const QString& sondeo) -> std::optional<QStringList> {
            QString sql = sondeo;
            ado::Recordset rs;
            base.AbrirRecordset(sql, rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
            if (rs.State() != ado::adStateOpen) return std::nullopt;
            QStringList campos;
            plataforma::SinError([&] {
                for (int i = 0; i < rs.Fields().Count(); ++i) campos << rs.Fields(i).Name();
            });
            base.CierraRecordset(&rs);
            return campos;
        });
    Where = s.where;
    CampoBusqueda = s.campoBusqueda;
    if (s.tipo == consultas::SalidaConsulta::Rechazada) {
        plataforma::MsgBox(QStringLiteral("Debe configurar la consulta para esta tabla"), plataforma::vbInformation,
                           QStringLiteral("Aviso al operador"));
        return;
    }
    if (s.tipo == consultas::SalidaConsulta::NombreInvalido) return;

    if (TreeView) {
        auto w = std::make_unique<Lib_FrmCons3Tree>();
        w->Base = Base;
        w->SQL = s.sql;
        w->CampoDevuelto = CampoDevuelto;
        w->CheckBoxes = Checks;
        Valores.reset();
        w->load();
        if (alMostrarArbol) QTimer::singleShot(0, w.get(), [this, &w] { alMostrarArbol(*w); });
        w->exec();
        ValorDevuelto = w->ValorDevuelto;
        Valores = w->Valores;
        w->CampoDevuelto.clear();
        CampoDevuelto.clear();
        if (CmpsDevueltos) {
            CmpsDevueltos->clear();
            CmpsDevueltos.reset();
        }
        w->unload();
        return;
    }

    if (gConnString.isEmpty()) gConnString = base.gConnString;
    auto w = std::make_unique<Lib_FrmCons3>();
    w->Base = Base;
    w->LeeCfg = cfg_;
    w->LanzaPrograma = LanzaPrograma;
    w->CarpetaAnchos = CarpetaAnchos;
    w->StkNivel1 = StkNivel1;
    w->StkNivel2 = StkNivel2;
    w->StkNivel3 = StkNivel3;
    w->StkNivel4 = StkNivel4;
    w->MuestraStock = MuestraStock;
    w->CfgUsaConsultaLIKE = UsaConsultaLike;
    w->OrdenarPorLwv = consultas::OrdenaLaLista(s.sql);
    w->FiltroInicial = Clave;
    w->CampoBusqueda = s.campoBusqueda;
    w->SQL = s.sql;
    w->gConnString = gConnString;
    w->CampoDevuelto = CampoDevuelto;
    w->CheckBoxes = Checks;
    w->UsaCantidades = UsaCantidades;
    w->ValoresDefault = ValoresDefault;
    Valores.reset();
    Cantidades.reset();
    w->CmpsDevueltos = CmpsDevueltos;
    w->Valores = Valores;
    w->Cantidades = Cantidades;
    if (Checks) {
        w->load();
        // Rows pre-checked from ValoresDefault stay checked: they match whole values only.
        if (TrimBlancos(ValoresDefault).isEmpty())
            for (int r = 0; r < w->Modelo().rowCount(); ++r) w->Modelo().PoneMarca(r, false);
    }
    Muestra(*w);
    Valores = w->Valores;
    Cantidades = w->Cantidades;
    ValorDevuelto = w->ValorDevuelto;
    w->CampoDevuelto.clear();
    CampoDevuelto.clear();
    if (CmpsDevueltos) {
        CmpsDevueltos->clear();
        CmpsDevueltos.reset();
    }
    w->Valores.reset();
    w->Cantidades.reset();
    w->unload();
}

QString Lib_ClsCons3::Selector(const QString& Titulo, const QStringList& filas, const std::vector<bool>& marcas,
                               int largo, bool casillas, bool devuelveFila) {
    auto w = std::make_unique<Lib_FrmCons3>();
    w->Base = Base;
    w->CarpetaAnchos = CarpetaAnchos;
    w->load();
    w->OrdenarPorLwv = true;
    w->SQL.clear();
    w->gConnString.clear();
    w->CampoDevuelto = Titulo;
    w->CheckBoxes = casillas;
    w->PoneOpciones(Titulo, filas, marcas, consultas::AnchoSelector(largo, w->PantallaTwips()));
    Muestra(*w);
    QString r;
    if (casillas) {
        Valores = w->Valores;
    } else {
        r = w->ValorDevuelto.toString();
        // Without a title there is no column to return by name: the chosen row is the answer.
        if (devuelveFila && TrimBlancos(Titulo).isEmpty() && w->Valores && w->FilaSeleccionada() >= 0)
            r = w->Modelo().Celda(w->FilaSeleccionada(), 0);
    }
    w->unload();
    return r;
}

QString Lib_ClsCons3::CheckOpciones(const QString& Titulo, std::shared_ptr<QStringList>, const QStringList& Opc) {
    Ocupada guarda(ocupada_);
    if (!guarda.libre()) return {};
    QStringList filas;
    std::vector<bool> marcas;
    int largo = Titulo.size();
    for (const QString& o : Opc) {
        filas << o.mid(1);
        marcas.push_back(o.startsWith(u'1'));
        largo = std::max<int>(largo, o.size());
    }
    Selector(Titulo, filas, marcas, largo, true, false);
    return {};
}

QString Lib_ClsCons3::CheckOpciones(const QString& Titulo, std::shared_ptr<QStringList> Cmps,
                                    std::initializer_list<QString> Opc) {
    return CheckOpciones(Titulo, std::move(Cmps), QStringList(Opc));
}

QString Lib_ClsCons3::MenuOpciones(const QString& Titulo, const QStringList& Opc) {
    Ocupada guarda(ocupada_);
    if (!guarda.libre()) return {};
    int largo = Titulo.size();
    for (const QString& o : Opc) largo = std::max<int>(largo, o.size());
    return Selector(Titulo, Opc, {}, largo, false, true);
}

QString Lib_ClsCons3::MenuOpciones(const QString& Titulo, std::initializer_list<QString> Opc) {
    return MenuOpciones(Titulo, QStringList(Opc));
}

QString Lib_ClsCons3::ConsultaDesdeArchivo(const QString& Titulo, const QString& QueArchivo, const QString&) {
    Ocupada guarda(ocupada_);
    if (!guarda.libre()) return {};
    const QString ruta = QString(QueArchivo).replace(u'\\', u'/');
    QStringList lineas;
    // A list of options: a device, a pipe or anything this large is not one, and is not read.
    constexpr qint64 kLargoMaximoLista = 4 * 1024 * 1024;
    QString motivo;
    if (!ExisteArchivo(ruta) || !plataforma::LeeLineasAcotado(ruta, kLargoMaximoLista, &lineas, &motivo)) {
        // A file that is there but cannot be listed (too large, unreadable) is not called missing.
        if (QFileInfo(plataforma::ResuelveRuta(ruta)).isFile())
            plataforma::MsgBox(
                QStringLiteral("No se puede consultar el archivo ") + QueArchivo + QStringLiteral(": ") + motivo,
                plataforma::vbExclamation, QString());
        else
            plataforma::MsgBox(
                QStringLiteral("No existe el archivo ") + QueArchivo + QStringLiteral(" que desea consultar consulta "),
                plataforma::vbOKOnly, QString());
        return {};
    }
    int largo = Titulo.size();
    for (const QString& l : lineas) largo = std::max<int>(largo, l.size());
    return Selector(Titulo, lineas, {}, largo, false, true);
}
