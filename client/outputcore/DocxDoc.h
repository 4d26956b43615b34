#pragma once

#include <QByteArray>
#include <QString>

#include <pugixml.hpp>

#include <memory>
#include <set>
#include <vector>

// A word-processor document in the Office Open XML format (.docx), held in memory: the package's parts as bytes,
// and the parts that carry text (the body, headers and footers) parsed for editing. No widgets, no outside program.
//
// Text search sees a paragraph's text as one string, whatever runs it is split into (spelling marks, formatting,
// revision marks, bookmarks between the pieces). A replacement takes the formatting of the run where the found text
// begins; text around it keeps its own. Line breaks ("\n", "\r\n" or a lone "\r") and tabs in replacement text become
// the document's break and tab marks; other control characters (U+0001-U+001F), which XML cannot hold, are left out;
// any other character is stored as it is (the XML writer escapes "<", "&" and the like). A package whose parts
// unpack to more than 256 MB together is refused before anything is unpacked.
//
//   TDocxDoc doc;
//   doc.OpenNew(QStringLiteral("order.docx"));        // the file itself is not touched
//   doc.ReplaceAll(QStringLiteral("[Номер]"), QStringLiteral("2024-001"));
//   doc.SaveAs(QStringLiteral("order-1.docx"));
//
// Errors (unreadable or broken files, failed writes) raise ExceptionPos. One thread at a time.
class TDocxDoc
{
public:
    // A place found in the document: the paragraph holding the text and, when that paragraph lies in a table,
    // the nearest row and table around it (else empty nodes).
    struct TFound
    {
        pugi::xml_node Par, Row, Tbl;
        bool Found() const { return bool(Par); }
        bool InTable() const { return bool(Row); }
    };

    TDocxDoc();
    ~TDocxDoc();
    TDocxDoc(const TDocxDoc &) = delete;
    TDocxDoc &operator=(const TDocxDoc &) = delete;

    // A new document based on the file: its contents are read, the file stays as it was. A template (.dotx)
    // becomes a document.
    void OpenNew(const QString &AFileName);
    bool Opened() const { return m_opened; }
    void Close();
    // Writes an empty document (one empty paragraph) to a new file.
    static void WriteBlank(const QString &AFileName);
    // Writes the document as a new package; the file is replaced only once it has been written completely.
    void SaveAs(const QString &AFileName);

    // Replaces every occurrence in the body, headers and footers; returns how many were replaced.
    int ReplaceAll(const QString &AFind, const QString &AReplace);
    // The same inside one node of the body (a table row).
    int ReplaceIn(pugi::xml_node AScope, const QString &AFind, const QString &AReplace);
    // The first occurrence in the body, in reading order, leaving out the rows in ASkipRows (rows already filled).
    TFound Find(const QString &AFind, const std::set<pugi::xml_node> &ASkipRows = {}) const;

    // Adds a copy of the row (its cells with their formatted content) before it; returns the new row.
    pugi::xml_node AddRowBefore(pugi::xml_node ARow);
    void DeleteRow(pugi::xml_node ARow);

    // The plain text of the body: paragraphs on lines of their own, cells separated by tabs (for checks).
    QString Text() const;

private:
    struct TPart
    {
        QString Name;
        QByteArray Data;
        std::unique_ptr<pugi::xml_document> Xml;   // parsed parts only
    };

    TPart *PartByName(const QString &AName) const;
    pugi::xml_node Body() const;
    void Parse(TPart &APart);

    std::vector<std::unique_ptr<TPart>> m_parts;
    QString m_fileName;
    bool m_opened = false;
};
