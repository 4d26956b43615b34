#pragma once

#include <QString>

// Word documents for the tests: written from the body's XML, and read back through LibreOffice (headless), the way a
// user's word processor reads them.
namespace DocxFiles {

// Writes a minimal .docx whose body holds ABodyXml (elements in the "w" namespace; a final section is added).
void Write(const QString &APath, const QString &ABodyXml);
// The document's text as LibreOffice reads it (converted to plain text); fails the test when it cannot convert.
QString LibreText(const QString &APath);
// The XML of the document's body part.
QString BodyXml(const QString &APath);
// A run of plain text; with ABold the run is bold.
QString RunXml(const QString &AText, bool ABold = false);
QString ParXml(const QString &ARuns);

} // namespace DocxFiles
