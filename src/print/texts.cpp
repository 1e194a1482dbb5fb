#include "print/texts.h"

#include <array>
#include <string_view>

#include "errors/errors.h"

namespace print {

namespace {

using toolkit::PrintMessages;

// Every set is in Windows-1252; an accented letter is written as its byte
// and the string is split after it, so that no letter that follows can be
// read as part of the escape.

const PrintMessages kDefault = {
    "Page", "Print Preview", "First Page [HOME]", "Previous Page [PGUP]", "Next Page [PGDN]",
    "Last Page [END]", "Go To Page", "Zoom", "Print", "Page Number", "Ok", "Cancel",
    "Select Printer", "Collate Copies", "Print Range", "All", "Pages", "From", "To", "Copies",
    "All Range", "Odd Pages Only", "Even Pages Only", "Yes", "No", "Close", "Save", "Thumbnails",
    "Generating Thumbnails... Please Wait..."};

const PrintMessages kSpanish = {
    "P\xE1" "gina", "Vista Previa", "Inicio [INICIO]", "Anterior [REPAG]", "Siguiente [AVPAG]",
    "Fin [FIN]", "Ir a", "Zoom", "Imprimir", "P\xE1" "gina Nro.", "Aceptar", "Cancelar",
    "Seleccionar Impresora", "Ordenar Copias", "Rango de Impresi\xF3" "n", "Todo", "P\xE1" "ginas",
    "Desde", "Hasta", "Copias", "Todo El Rango", "Solo P\xE1" "ginas Impares",
    "Solo P\xE1" "ginas Pares", "Si", "No", "Cerrar", "Guardar", "Miniaturas",
    "Generando Miniaturas... Espere Por Favor..."};

// Turkish letters that Windows-1252 lacks (dotless i, dotted capital I, s
// and g with their marks) are written as the plain letter.
const PrintMessages kTurkish = {
    "Sayfa", "Baski \xD6" "nizleme", "Ilk Sayfa [HOME]", "\xD6" "nceki Sayfa [PGUP]",
    "Sonraki Sayfa [PGDN]", "Son Sayfa [END]", "Sayfaya Git", "Yakinlastir", "Yazdir",
    "Sayfa Numarasi", "Tamam", "Iptal", "Yazici Se\xE7", "Kopyalari Harmanla", "Yazdirma Araligi",
    "T\xFC" "m\xFC", "Sayfalar", "Baslangi\xE7", "Bitis", "Kopya", "T\xFC" "m Aralik",
    "Yalnizca Tek Sayfalar", "Yalnizca \xC7" "ift Sayfalar", "Evet", "Hayir", "Kapat", "Kaydet",
    "K\xFC\xE7\xFC" "k Resimler", "K\xFC\xE7\xFC" "k Resimler Olusturuluyor... L\xFC" "tfen Bekleyin..."};

// Czech: c, r, e, n, t and d with a caron and u with a ring are written as
// the plain letter; s and z with a caron are in Windows-1252.
const PrintMessages kCzech = {
    "Str\xE1" "nka", "N\xE1" "hled tisku", "Prvn\xED str\xE1" "nka [HOME]",
    "Predchoz\xED str\xE1" "nka [PGUP]", "Dal\x9A\xED str\xE1" "nka [PGDN]",
    "Posledn\xED str\xE1" "nka [END]", "Prej\xED" "t na str\xE1" "nku", "Lupa", "Tisk",
    "C\xED" "slo str\xE1" "nky", "OK", "Storno", "Vybrat tisk\xE1" "rnu", "Kompletovat kopie",
    "Rozsah tisku", "V\x9A" "e", "Str\xE1" "nky", "Od", "Do", "Pocet kopi\xED",
    "Cel\xFD rozsah", "Pouze lich\xE9 str\xE1" "nky", "Pouze sud\xE9 str\xE1" "nky", "Ano", "Ne",
    "Zavr\xED" "t", "Ulo\x9E" "it", "Miniatury",
    "Vytv\xE1" "rej\xED se miniatury... Cekejte pros\xED" "m..."};

const PrintMessages kFrench = {
    "Page", "Aper\xE7" "u avant impression", "Premi\xE8" "re page [HOME]",
    "Page pr\xE9" "c\xE9" "dente [PGUP]", "Page suivante [PGDN]", "Derni\xE8" "re page [END]",
    "Aller \xE0 la page", "Zoom", "Imprimer", "Num\xE9" "ro de page", "OK", "Annuler",
    "Choisir l'imprimante", "Assembler les copies", "\xC9" "tendue d'impression", "Tout", "Pages",
    "De", "\xC0", "Copies", "Toute l'\xE9" "tendue", "Pages impaires seulement",
    "Pages paires seulement", "Oui", "Non", "Fermer", "Enregistrer", "Miniatures",
    "Cr\xE9" "ation des miniatures... Veuillez patienter..."};

const PrintMessages kGerman = {
    "Seite", "Druckvorschau", "Erste Seite [HOME]", "Vorherige Seite [PGUP]",
    "N\xE4" "chste Seite [PGDN]", "Letzte Seite [END]", "Gehe zu Seite", "Zoom", "Drucken",
    "Seitennummer", "OK", "Abbrechen", "Drucker ausw\xE4" "hlen", "Kopien sortieren",
    "Druckbereich", "Alle", "Seiten", "Von", "Bis", "Kopien", "Gesamter Bereich",
    "Nur ungerade Seiten", "Nur gerade Seiten", "Ja", "Nein", "Schlie\xDF" "en", "Speichern",
    "Miniaturansichten", "Miniaturansichten werden erstellt... Bitte warten..."};

const PrintMessages kItalian = {
    "Pagina", "Anteprima di stampa", "Prima pagina [HOME]", "Pagina precedente [PGUP]",
    "Pagina successiva [PGDN]", "Ultima pagina [END]", "Vai alla pagina", "Zoom", "Stampa",
    "Numero di pagina", "OK", "Annulla", "Seleziona stampante", "Fascicola copie",
    "Intervallo di stampa", "Tutto", "Pagine", "Da", "A", "Copie", "Tutto l'intervallo",
    "Solo pagine dispari", "Solo pagine pari", "S\xEC", "No", "Chiudi", "Salva", "Miniature",
    "Generazione miniature in corso... Attendere prego..."};

// Polish letters with an ogonek, a stroke or an acute that Windows-1252
// lacks are written as the plain letter (o with an acute is in it).
const PrintMessages kPolish = {
    "Strona", "Podglad wydruku", "Pierwsza strona [HOME]", "Poprzednia strona [PGUP]",
    "Nastepna strona [PGDN]", "Ostatnia strona [END]", "Przejdz do strony", "Powiekszenie",
    "Drukuj", "Numer strony", "OK", "Anuluj", "Wybierz drukarke", "Sortuj kopie",
    "Zakres wydruku", "Wszystko", "Strony", "Od", "Do", "Kopie", "Caly zakres",
    "Tylko strony nieparzyste", "Tylko strony parzyste", "Tak", "Nie", "Zamknij", "Zapisz",
    "Miniatury", "Generowanie miniatur... Prosze czekac..."};

const PrintMessages kPortuguese = {
    "P\xE1" "gina", "Pr\xE9-visualiza\xE7\xE3" "o", "Primeira p\xE1" "gina [HOME]",
    "P\xE1" "gina anterior [PGUP]", "Pr\xF3" "xima p\xE1" "gina [PGDN]",
    "\xDA" "ltima p\xE1" "gina [END]", "Ir para a p\xE1" "gina", "Zoom", "Imprimir",
    "N\xFA" "mero da p\xE1" "gina", "OK", "Cancelar", "Selecionar impressora", "Agrupar c\xF3" "pias",
    "Intervalo de impress\xE3" "o", "Tudo", "P\xE1" "ginas", "De", "At\xE9", "C\xF3" "pias",
    "Todo o intervalo", "Somente p\xE1" "ginas \xED" "mpares", "Somente p\xE1" "ginas pares", "Sim",
    "N\xE3" "o", "Fechar", "Salvar", "Miniaturas", "Gerando miniaturas... Aguarde, por favor..."};

struct LanguageSet {
  std::string_view code;
  const PrintMessages* texts;
};

// The codes with a set of their own; "EN", "HR", "EU", "RU", "FI", "NL"
// and "SL" carry the default texts word for word.
constexpr std::array<LanguageSet, 15> kSets = {{
    {"ES", &kSpanish},  {"TR", &kTurkish},  {"CS", &kCzech},   {"HR", &kDefault},
    {"EU", &kDefault},  {"EN", &kDefault},  {"FR", &kFrench},  {"DE", &kGerman},
    {"IT", &kItalian},  {"PL", &kPolish},   {"PT", &kPortuguese}, {"RU", &kDefault},
    {"FI", &kDefault},  {"NL", &kDefault},  {"SL", &kDefault},
}};

}  // namespace

const PrintMessages& printMessagesFor(const std::string& language) {
  for (const LanguageSet& set : kSets)
    if (set.code == language) return *set.texts;
  return kDefault;
}

namespace internal {

void TK_PRINTER_INITUSERMESSAGES(const std::optional<std::string>& language) {
  TK_PROCEDURE("_TK_PRINTER_INITUSERMESSAGES");
  toolkit::internal::TK_SYSDATA.print_job.print_messages =
      language ? printMessagesFor(*language) : kDefault;
}

}  // namespace internal
}  // namespace print
