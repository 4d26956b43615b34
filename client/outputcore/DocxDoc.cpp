/*
 * Opens a .docx package into memory, replaces text across runs and writes the package back.
 * OpenNew reads every part but parses only the body, the headers and the footers with pugixml; the
 * rest stay raw bytes. SaveAs serializes the parsed parts and copies the others unchanged. Search
 * and replacement work on TParText, which flattens a paragraph's w:t, tab and break elements into
 * one string and records each piece's offsets, so a placeholder split across several runs is still
 * found. Find, AddRowBefore and DeleteRow let a caller locate a table row and repeat or remove it.
 * OpenNew or WriteBlank must run before SaveAs.
 */
#include "client/outputcore/DocxDoc.h"

#include "foundation/ExceptionPos.h"

#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <algorithm>
#include <cstring>

namespace {

// Parts larger than this are not taken for a document (a damaged or hostile package).
constexpr zip_uint64_t MaxPartSize = 256u * 1024u * 1024u;
// Nor packages whose parts unpack to more than this together: a few megabytes of zeros packed many times over
// would otherwise take all memory before the first part is parsed.
constexpr zip_uint64_t MaxUnpackedSize = 256u * 1024u * 1024u;

// Marks that stand for a tab and a line break in a paragraph's text; they never match typed text.
constexpr char16_t TabMark = 0xE000;
constexpr char16_t BreakMark = 0xE001;

bool IsName(pugi::xml_node ANode, const char *AName)
{
    // Compares the qualified name as written, prefix included.
    return ANode.type() == pugi::node_element && std::strcmp(ANode.name(), AName) == 0;
}

struct ZipCloser
{
    void operator()(zip_t *z) const
    {
        // zip_discard closes the archive without writing anything, which suits the read-only open
        // and the error paths of SaveAs.
        if (z)
            zip_discard(z);
    }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

// The text of one paragraph and where each piece of it is stored.
struct TParText
{
    struct TPiece
    {
        pugi::xml_node Node;   // a w:t element, or a tab or break mark
        // Start and Len are offsets into Str. A tab or break mark always has length 1.
        int Start = 0;
        int Len = 0;
        bool Text = false;
    };
    QString Str;
    std::vector<TPiece> Pieces;

    // Example: runs holding "Hel" and "lo" give Str "Hello" with pieces (0, 3) and (3, 2).
    explicit TParText(pugi::xml_node APar) { Collect(APar); }

    void Collect(pugi::xml_node ANode)
    {
        for (pugi::xml_node n = ANode.first_child(); n; n = n.next_sibling()) {
            if (n.type() != pugi::node_element)
                continue;
            // Nested paragraphs (text boxes) are paragraphs of their own; deleted revisions are not text.
            if (IsName(n, "w:p") || IsName(n, "w:del") || IsName(n, "w:moveFrom") || IsName(n, "w:rPr") ||
                IsName(n, "w:pPr") || IsName(n, "mc:Fallback"))
                continue;
            if (IsName(n, "w:t")) {
                const QString t = QString::fromUtf8(n.text().get());
                Pieces.push_back({n, int(Str.size()), int(t.size()), true});
                Str += t;
            } else if (IsName(n, "w:tab")) {
                Pieces.push_back({n, int(Str.size()), 1, false});
                Str += QChar(TabMark);
            } else if (IsName(n, "w:br") || IsName(n, "w:cr")) {
                Pieces.push_back({n, int(Str.size()), 1, false});
                Str += QChar(BreakMark);
            } else {
                // Runs, hyperlinks, insertions and other wrappers are walked into, so their w:t
                // elements join the paragraph's text in document order.
                Collect(n);
            }
        }
    }
};

void SetText(pugi::xml_node AT, const QString &AText)
{
    AT.text().set(AText.toUtf8().constData());
    pugi::xml_attribute space = AT.attribute("xml:space");
    if (!space)
        space = AT.append_attribute("xml:space");
    // Without xml:space="preserve", leading and trailing spaces of the text would not be kept.
    space.set_value("preserve");
}

// Puts AText into the w:t element AT (replacing its text), turning line breaks and tabs into marks of the same run;
// returns the last w:t written.
pugi::xml_node WriteText(pugi::xml_node AT, const QString &AText)
{
    QString part;
    pugi::xml_node cur = AT;
    auto flush = [&](const char *mark) {
        SetText(cur, part);
        part.clear();
        // The mark and a new w:t go right after the current one in the same parent, so they keep
        // the run's formatting.
        pugi::xml_node m = cur.parent().insert_child_after(mark, cur);
        cur = cur.parent().insert_child_after("w:t", m);
    };
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const QChar c = AText[i];
        if (c == QLatin1Char('\r')) {
            // CR LF is one break; a lone CR is a break of its own.
            if (i + 1 >= AText.size() || AText[i + 1] != QLatin1Char('\n'))
                flush("w:br");
        } else if (c == QLatin1Char('\n')) {
            // Example: "a\nb" becomes w:t "a", w:br, w:t "b", and the last w:t is returned.
            flush("w:br");
        } else if (c == QLatin1Char('\t')) {
            flush("w:tab");
        } else if (c.unicode() >= 0x20) {
            part += c;
        }
        // Other control characters have no place in the document's XML: they are left out.
    }
    SetText(cur, part);
    return cur;
}

// Replaces the text between AStart and AEnd of the paragraph by AText in the run where the found text begins.
void ReplaceRange(TParText &APar, int AStart, int AEnd, const QString &AText)
{
    bool first = true;
    for (const TParText::TPiece &p : APar.Pieces) {
        // Only the part of each piece that overlaps the found range is affected; pieces wholly
        // outside it are skipped.
        const int from = std::max(AStart, p.Start), to = std::min(AEnd, p.Start + p.Len);
        if (from >= to)
            continue;
        if (!p.Text) {
            // A tab or break inside the found text (only when the caller searched for one).
            p.Node.parent().remove_child(p.Node);
            continue;
        }
        const QString old = QString::fromUtf8(p.Node.text().get());
        const QString before = old.left(from - p.Start);
        const QString after = old.mid(to - p.Start);
        if (first) {
            first = false;
            // The replacement goes into the first affected run, after the text that preceded the
            // match. The text that followed the match is appended to the last w:t that WriteText
            // wrote. Example: "Dear {na" + "me}" with "{name}" replaced by "X" gives "Dear X" +
            // "".
            pugi::xml_node last = WriteText(p.Node, before + AText);
            SetText(last, QString::fromUtf8(last.text().get()) + after);
        } else {
            // Later runs keep only what lies outside the match, which usually leaves them empty.
            SetText(p.Node, before + after);
        }
    }
}

int ReplaceInPar(pugi::xml_node APar, const QString &AFind, const QString &AReplace)
{
    int count = 0;
    int from = 0;
    for (;;) {
        // Rebuilt on each pass, because the previous replacement changed the XML and the offsets.
        TParText par(APar);
        const int at = int(par.Str.indexOf(AFind, from));
        if (at < 0)
            return count;
        ReplaceRange(par, at, at + int(AFind.size()), AReplace);
        ++count;
        // The replacement takes as many places in the rebuilt text as it has characters (a break is one mark).
        from = at + int(QString(AReplace).remove(QLatin1Char('\r')).size());
    }
}

void Paragraphs(pugi::xml_node AScope, std::vector<pugi::xml_node> &AOut)
{
    for (pugi::xml_node n = AScope.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element)
            continue;
        if (IsName(n, "w:p"))
            AOut.push_back(n);
        // Also descends into paragraphs, so nested ones (text boxes, table cells) follow their
        // container in the list.
        Paragraphs(n, AOut);
    }
}

pugi::xml_node Ancestor(pugi::xml_node ANode, const char *AName)
{
    for (pugi::xml_node n = ANode.parent(); n; n = n.parent())
        if (IsName(n, AName))
            return n;
    return {};
}

struct ByteWriter : pugi::xml_writer
{
    QByteArray Data;
    void write(const void *data, size_t size) override { Data.append(static_cast<const char *>(data), qsizetype(size)); }
};

} // namespace

TDocxDoc::TDocxDoc() = default;
TDocxDoc::~TDocxDoc() = default;

void TDocxDoc::Close()
{
    m_parts.clear();
    m_fileName.clear();
    m_opened = false;
}

void TDocxDoc::OpenNew(const QString &AFileName)
{
    Close();
    const QByteArray path = QFile::encodeName(AFileName);
    int err = 0;
    ZipPtr z(zip_open(path.constData(), ZIP_RDONLY, &err));
    if (!z) {
        if (!QFileInfo::exists(AFileName))
            RaiseErrFmt(QStringLiteral("Файл документа \"%s\" не найден."), {AFileName});
        RaiseErrFmt(QStringLiteral("Файл \"%s\" не является документом Word (.docx)."), {AFileName});
    }
    const zip_int64_t n = zip_get_num_entries(z.get(), 0);
    zip_uint64_t total = 0;
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z.get(), zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            RaiseErrFmt(QStringLiteral("Документ \"%s\" повреждён."), {AFileName});
        // Each size is capped at one over the limit before adding, so the sum cannot wrap around
        // before it passes MaxUnpackedSize. This pass checks the whole package before any part is
        // read.
        total += std::min(st.size, MaxUnpackedSize + 1);
        if (total > MaxUnpackedSize)
            RaiseErrFmt(QStringLiteral("Документ \"%s\" слишком велик: его части занимают в распакованном виде больше "
                                       "%d МБ."),
                        {AFileName, qint64(MaxUnpackedSize / (1024u * 1024u))});
    }
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z.get(), zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
            !(st.valid & ZIP_STAT_NAME) || st.size > MaxPartSize)
            RaiseErrFmt(QStringLiteral("Документ \"%s\" повреждён."), {AFileName});
        auto part = std::make_unique<TPart>();
        part->Name = QString::fromUtf8(st.name);
        part->Data.resize(qsizetype(st.size));
        zip_file_t *f = zip_fopen_index(z.get(), zip_uint64_t(i), 0);
        if (!f)
            RaiseErrFmt(QStringLiteral("Документ \"%s\" повреждён."), {AFileName});
        // An empty part is not read; the zero-length buffer then counts as complete.
        const zip_int64_t read = st.size ? zip_fread(f, part->Data.data(), st.size) : 0;
        zip_fclose(f);
        if (read != zip_int64_t(st.size))
            RaiseErrFmt(QStringLiteral("Документ \"%s\" повреждён."), {AFileName});
        m_parts.push_back(std::move(part));
    }
    m_fileName = AFileName;

    TPart *body = PartByName(QStringLiteral("word/document.xml"));
    if (!body)
        RaiseErrFmt(QStringLiteral("Файл \"%s\" не является документом Word (.docx)."), {AFileName});
    // Only the body, headers and footers get an XML tree; every other part is written back byte
    // for byte.
    for (auto &p : m_parts)
        if (p.get() == body ||
            ((p->Name.startsWith(QStringLiteral("word/header")) || p->Name.startsWith(QStringLiteral("word/footer"))) &&
                p->Name.endsWith(QStringLiteral(".xml"))))
            Parse(*p);
    if (!Body())
        RaiseErrFmt(QStringLiteral("Файл \"%s\" не является документом Word (.docx)."), {AFileName});

    // A document made from a template is a document, not a template.
    if (TPart *types = PartByName(QStringLiteral("[Content_Types].xml")))
        types->Data.replace("wordprocessingml.template.main+xml", "wordprocessingml.document.main+xml");
    m_opened = true;
}

void TDocxDoc::Parse(TPart &APart)
{
    APart.Xml = std::make_unique<pugi::xml_document>();
    const pugi::xml_parse_result r =
        APart.Xml->load_buffer(APart.Data.constData(), size_t(APart.Data.size()), pugi::parse_full, pugi::encoding_utf8);
    if (!r)
        RaiseErrFmt(QStringLiteral("Документ \"%s\" повреждён: %s."),
                    {m_fileName, QString::fromUtf8(r.description())});
}

TDocxDoc::TPart *TDocxDoc::PartByName(const QString &AName) const
{
    for (const auto &p : m_parts)
        if (p->Name == AName)
            return p.get();
    return nullptr;
}

pugi::xml_node TDocxDoc::Body() const
{
    TPart *p = PartByName(QStringLiteral("word/document.xml"));
    if (!p || !p->Xml)
        return {};
    // Empty when the body part is missing or unparsed; callers that walk it then find nothing.
    return p->Xml->child("w:document").child("w:body");
}

void TDocxDoc::WriteBlank(const QString &AFileName)
{
    TDocxDoc doc;
    auto add = [&](const char *name, const QByteArray &data) {
        auto part = std::make_unique<TPart>();
        part->Name = QString::fromLatin1(name);
        part->Data = data;
        doc.m_parts.push_back(std::move(part));
    };
    add("[Content_Types].xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "</Types>");
    add("_rels/.rels",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"word/document.xml\"/></Relationships>");
    add("word/document.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:body><w:p/><w:sectPr/></w:body></w:document>");
    // Set directly because SaveAs refuses a document that is not open, and these parts were never
    // parsed.
    doc.m_opened = true;
    doc.SaveAs(AFileName);
}

void TDocxDoc::SaveAs(const QString &AFileName)
{
    if (!m_opened)
        RaiseErr(QStringLiteral("Документ не создан или не открыт."));
    // Written beside the target first, so that a failed write leaves the old file as it was.
    const QString tmp = AFileName + QStringLiteral(".part");
    QFile::remove(tmp);
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(tmp).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        RaiseErrFmt(QStringLiteral("Не удалось записать файл \"%s\"."), {AFileName});
    ZipPtr guard(z);
    // With a freep of 0, zip_source_buffer only borrows the bytes, and libzip reads them at
    // zip_close. keep holds every buffer until then; reserve stops the vector from moving its
    // elements while it grows.
    std::vector<QByteArray> keep;
    keep.reserve(m_parts.size());
    for (const auto &p : m_parts) {
        if (p->Xml) {
            ByteWriter w;
            // format_raw with no indent adds no whitespace, which would otherwise land in w:t
            // text.
            p->Xml->save(w, "", pugi::format_raw, pugi::encoding_utf8);
            keep.push_back(w.Data);
        } else {
            keep.push_back(p->Data);
        }
        const QByteArray &data = keep.back();
        zip_source_t *src = zip_source_buffer(z, data.constData(), zip_uint64_t(data.size()), 0);
        if (!src)
            RaiseErrFmt(QStringLiteral("Не удалось записать файл \"%s\"."), {AFileName});
        if (zip_file_add(z, p->Name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            // After a failed zip_file_add the source still belongs to the caller.
            zip_source_free(src);
            RaiseErrFmt(QStringLiteral("Не удалось записать файл \"%s\"."), {AFileName});
        }
    }
    if (zip_close(z) != 0)
        RaiseErrFmt(QStringLiteral("Не удалось записать файл \"%s\": %s."),
                    {AFileName, QString::fromUtf8(zip_strerror(z))});
    // A successful zip_close has already freed the archive, so the guard must not discard it
    // again. On failure the guard is kept and discards the archive when the exception unwinds.
    guard.release();
    // QFile::rename does not overwrite an existing file, so the old one is removed first.
    QFile::remove(AFileName);
    if (!QFile::rename(tmp, AFileName)) {
        QFile::remove(tmp);
        RaiseErrFmt(QStringLiteral("Не удалось записать файл \"%s\"."), {AFileName});
    }
}

int TDocxDoc::ReplaceAll(const QString &AFind, const QString &AReplace)
{
    int count = 0;
    for (const auto &p : m_parts)
        if (p->Xml)
            count += ReplaceIn(p->Xml->document_element(), AFind, AReplace);
    return count;
}

int TDocxDoc::ReplaceIn(pugi::xml_node AScope, const QString &AFind, const QString &AReplace)
{
    // An empty AFind would match at every position; returning 0 avoids that.
    if (AFind.isEmpty())
        return 0;
    std::vector<pugi::xml_node> pars;
    // Paragraphs lists only descendants, so a paragraph passed as the scope is added by hand.
    if (IsName(AScope, "w:p"))
        pars.push_back(AScope);
    Paragraphs(AScope, pars);
    int count = 0;
    for (pugi::xml_node p : pars)
        count += ReplaceInPar(p, AFind, AReplace);
    return count;
}

TDocxDoc::TFound TDocxDoc::Find(const QString &AFind, const std::set<pugi::xml_node> &ASkipRows) const
{
    std::vector<pugi::xml_node> pars;
    Paragraphs(Body(), pars);
    for (pugi::xml_node p : pars) {
        if (!TParText(p).Str.contains(AFind))
            continue;
        bool skip = false;
        // Checks every enclosing row, nested tables included, so a paragraph inside a skipped
        // row's nested table is skipped too.
        for (pugi::xml_node r = Ancestor(p, "w:tr"); r && !skip; r = Ancestor(r, "w:tr"))
            skip = ASkipRows.count(r) > 0;
        if (skip)
            continue;
        TFound f;
        f.Par = p;
        // The innermost row and its table; both are empty for a paragraph outside any table.
        f.Row = Ancestor(p, "w:tr");
        if (f.Row)
            f.Tbl = Ancestor(f.Row, "w:tbl");
        return f;
    }
    return {};
}

pugi::xml_node TDocxDoc::AddRowBefore(pugi::xml_node ARow)
{
    // The copy goes before the original, so ARow stays the last of the rows and can serve as the
    // template again. The copy is returned.
    return ARow.parent().insert_copy_before(ARow, ARow);
}

void TDocxDoc::DeleteRow(pugi::xml_node ARow)
{
    ARow.parent().remove_child(ARow);
}

QString TDocxDoc::Text() const
{
    std::vector<pugi::xml_node> pars;
    Paragraphs(Body(), pars);
    QStringList lines;
    for (pugi::xml_node p : pars) {
        QString s = TParText(p).Str;
        // The marks turn back into a tab and a line break, and paragraphs are joined with line
        // breaks.
        s.replace(QChar(TabMark), QLatin1Char('\t')).replace(QChar(BreakMark), QLatin1Char('\n'));
        lines << s;
    }
    return lines.join(QLatin1Char('\n'));
}
