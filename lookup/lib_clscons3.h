#pragma once
// The lookup class: the one entry point of the lookup library. It builds the lookup statement,
// shows the list or tree window and hands back what the user chose; it also offers the option
// pickers. Nothing in the program creates it: it is a component for callers.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <initializer_list>
#include <memory>

class DB_Dll;
class Lib_FrmCons3;
class Lib_FrmCons3Tree;

class Lib_ClsCons3 {
public:
    // Reads one configuration row ("" when it cannot be read, " " when it is missing).
    using LectorCfg = std::function<QString(const QString&)>;

    // An empty reader uses the configuration rows of gDB.
    explicit Lib_ClsCons3(LectorCfg cfg = {});
    ~Lib_ClsCons3();
    Lib_ClsCons3(const Lib_ClsCons3&) = delete;
    Lib_ClsCons3& operator=(const Lib_ClsCons3&) = delete;

    // ---- Public members, in the class's order ----
    QVariant StkNivel1, StkNivel2, StkNivel3, StkNivel4;  // text, or the number 0 when unreadable
    QString MuestraStock;
    std::shared_ptr<QStringList> CmpsDevueltos;
    std::shared_ptr<QStringList> Valores;     // null after a cancelled lookup
    std::shared_ptr<QStringList> Cantidades;  // null until a list lookup hands one back
    bool Checks = false;
    QVariant ValorDevuelto;  // invalid = nothing returned
    QString gConnString;     // holds the connection's password: never log it
    QString gRutaMascaraConsultas;
    bool gUsarMascarasConsultas = false;
    bool UsaCantidades = false;
    QString CampoDevuelto;

    // Check-box picker: an option starting with "1" starts checked; the text from the 2nd
    // character is shown. Valores gets the checked texts (null when cancelled); returns "".
    QString CheckOpciones(const QString& Titulo, std::shared_ptr<QStringList> CmpsDevueltos, const QStringList& Opc);
    QString CheckOpciones(const QString& Titulo, std::shared_ptr<QStringList> CmpsDevueltos,
                          std::initializer_list<QString> Opc);
    // Menu picker: the chosen option, "" when cancelled.
    QString MenuOpciones(const QString& Titulo, const QStringList& Opc);
    QString MenuOpciones(const QString& Titulo, std::initializer_list<QString> Opc);

    // Shows the lookup of a statement or of a table/view name. `CampoBusqueda` and `Where` are
    // written back. SQL, Where and SentenciaOpcional are SQL of the calling program, run as
    // given: never pass a user's text through them. A statement given with a Where must end
    // after its FROM/JOIN part. A definition record's own filter wins over Where. The
    // caller's `CmpsDevueltos` list is emptied and released: build it anew for every call.
    void ConsultaSearch(QString SQL, std::shared_ptr<QStringList>& CmpsDevueltos, const QString& Clave,
                        QString& CampoBusqueda, QString& Where, const QString& SentenciaOpcional = {},
                        bool TreeView = false, const QString& ValoresDefault = {});
    // Menu picker over the lines of a text file; "" when cancelled or the file is missing.
    QString ConsultaDesdeArchivo(const QString& Titulo, const QString& QueArchivo, const QString& Separador = {});

    // ---- Seams ----
    // Run inside the window's loop, once it is shown (tests accept or cancel there).
    std::function<void(Lib_FrmCons3&)> alMostrar;
    std::function<void(Lib_FrmCons3Tree&)> alMostrarArbol;
    // Starts a maintenance program from the list's Nuevo button (key, parameter); empty uses
    // MenuExes.
    std::function<void(const QString&, const QString&)> LanzaPrograma;
    QString CarpetaAnchos;   // folder of the column-width file; the program folder when empty
    DB_Dll* Base = nullptr;  // gDB when null

private:
    QString Selector(const QString& Titulo, const QStringList& filas, const std::vector<bool>& marcas, int largo,
                     bool casillas, bool devuelveFila);
    void Muestra(Lib_FrmCons3& w);

    LectorCfg cfg_;
    bool UsaConsultaLike = false;
    bool ocupada_ = false;
};
