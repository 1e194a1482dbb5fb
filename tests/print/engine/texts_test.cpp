// The print texts: the default and Spanish sets word for word, the codes
// that share the default set, and the translations' shape.

#include <gtest/gtest.h>

#include "platform/text/cp1252.h"
#include "print/texts.h"
#include "toolkit/sysdata.h"

namespace {

using toolkit::PrintMessages;

const PrintMessages kDefault = {
    "Page", "Print Preview", "First Page [HOME]", "Previous Page [PGUP]", "Next Page [PGDN]",
    "Last Page [END]", "Go To Page", "Zoom", "Print", "Page Number", "Ok", "Cancel",
    "Select Printer", "Collate Copies", "Print Range", "All", "Pages", "From", "To", "Copies",
    "All Range", "Odd Pages Only", "Even Pages Only", "Yes", "No", "Close", "Save", "Thumbnails",
    "Generating Thumbnails... Please Wait..."};

// Written here in UTF-8 and converted, so that the test does not share the
// byte escapes of the code it checks.
const char* const kSpanishUtf8[29] = {
    "Página", "Vista Previa", "Inicio [INICIO]", "Anterior [REPAG]", "Siguiente [AVPAG]",
    "Fin [FIN]", "Ir a", "Zoom", "Imprimir", "Página Nro.", "Aceptar", "Cancelar",
    "Seleccionar Impresora", "Ordenar Copias", "Rango de Impresión", "Todo", "Páginas", "Desde",
    "Hasta", "Copias", "Todo El Rango", "Solo Páginas Impares", "Solo Páginas Pares", "Si", "No",
    "Cerrar", "Guardar", "Miniaturas", "Generando Miniaturas... Espere Por Favor..."};

const PrintMessages& loaded() { return toolkit::internal::TK_SYSDATA.print_job.print_messages; }

void load(const std::optional<std::string>& language) {
  toolkit::internal::TK_SYSDATA.print_job.print_messages = {};
  print::internal::TK_PRINTER_INITUSERMESSAGES(language);
}

TEST(PrintTexts, TheDefaultAndSpanishSetsWordForWord) {
  load(std::nullopt);
  EXPECT_EQ(loaded(), kDefault);
  load("ES");
  for (int i = 0; i < 29; ++i)
    EXPECT_EQ(loaded()[i], platform::text::fromQString(QString::fromUtf8(kSpanishUtf8[i])))
        << "entry " << i + 1;
  EXPECT_EQ(loaded()[0], "P\xE1gina");  // one byte per letter
}

TEST(PrintTexts, CodesWithoutTextsOfTheirOwnGetTheDefaultSet) {
  for (const char* code : {"EN", "HR", "EU", "RU", "FI", "NL", "SL", "XX", "", "es", "E", "ESP"}) {
    load(std::string(code));
    EXPECT_EQ(loaded(), kDefault) << code;
  }
}

TEST(PrintTexts, TranslationsAreCompleteAndKeepTheKeyNames) {
  const char* const keys[4] = {" [HOME]", " [PGUP]", " [PGDN]", " [END]"};
  std::vector<PrintMessages> seen = {kDefault, print::printMessagesFor("ES")};
  for (const char* code : {"TR", "CS", "FR", "DE", "IT", "PL", "PT"}) {
    SCOPED_TRACE(code);
    load(std::string(code));
    const PrintMessages& set = loaded();
    EXPECT_NE(set[1], kDefault[1]);    // "Print Preview" is translated
    EXPECT_NE(set[23], kDefault[23]);  // and so is "Yes"
    for (int i = 0; i < 29; ++i) {
      EXPECT_FALSE(set[i].empty()) << "entry " << i + 1;
      // Every byte is a character of Windows-1252.
      const QString unicode = platform::text::toQString(set[i]);
      EXPECT_FALSE(unicode.contains(QChar::ReplacementCharacter)) << "entry " << i + 1;
      EXPECT_EQ(platform::text::fromQString(unicode), set[i]) << "entry " << i + 1;
    }
    for (int i = 0; i < 4; ++i) {
      const std::string& entry = set[2 + i];
      ASSERT_GT(entry.size(), std::string(keys[i]).size());
      EXPECT_EQ(entry.substr(entry.size() - std::string(keys[i]).size()), keys[i]);
    }
    for (const PrintMessages& other : seen) EXPECT_NE(set, other);
    seen.push_back(set);
  }
}

}  // namespace
