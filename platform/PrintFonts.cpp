#include "platform/PrintFonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/FontSetup.h"
#include "platform/SfntTables.h"

namespace print_fonts {

namespace {

bool IsRadical(uint32_t c) { return c >= 0x2E80 && c <= 0x2FDF; }

struct FaceFile {
    std::string path;
    int index = 0;
    bool operator==(const FaceFile&) const = default;
};

// The file of the face of that exact family and weight, as fontconfig (and so Qt) finds it.
bool Locate(const QString& family, int weight, FaceFile* out) {
    const QByteArray name = family.toUtf8();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
    FcPatternAddInteger(pattern, FC_WEIGHT, weight);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    bool found = false;
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &value) == FcResultMatch; ++i)
        if (name == reinterpret_cast<const char*>(value)) found = true;
    int matchedWeight = 0, index = 0;
    if (FcPatternGetInteger(match, FC_WEIGHT, 0, &matchedWeight) != FcResultMatch || matchedWeight != weight)
        found = false;
    if (found && FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch &&
        FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) {
        out->path = reinterpret_cast<const char*>(value);
        out->index = index & 0xFFFF;  // the upper bits number a variable font's instances
    } else {
        found = false;
    }
    FcPatternDestroy(match);
    return found;
}

// The tables that differ in the print face: the character map without the radicals and the names.
// Empty when the face maps no radical (it prints right as it is) or cannot be read.
std::vector<std::pair<uint32_t, std::string>> PrintTables(const uint8_t* file, size_t size, int index,
                                                          const QString& family, bool bold, sfnt::Face* face) {
    const sfnt::Table* cmap = nullptr;
    const sfnt::Table* names = nullptr;
    if (!sfnt::ReadFace(file, size, index, face) || !(cmap = face->find(sfnt::Tag("cmap"))) ||
        !(names = face->find(sfnt::Tag("name"))))
        return {};
    sfnt::CharMap map;
    std::string variations;
    if (!sfnt::ReadCharMap(file + cmap->offset, cmap->length, &map, &variations)) return {};
    const size_t before = map.size();
    std::erase_if(map, [](const auto& entry) { return IsRadical(entry.first); });
    if (map.size() == before) return {};
    std::string newMap = sfnt::WriteCharMap(map, variations);
    if (newMap.empty()) return {};
    const std::string utf8 = family.toStdString();
    return {{sfnt::Tag("cmap"), std::move(newMap)},
            {sfnt::Tag("name"), sfnt::RenameFamily(file + names->offset, names->length, utf8,
                                                   bold ? utf8 + " Bold" : utf8)}};
}

// Registers the face of that file under the family; false when it needs no print face or fails.
// The face is our table directory and new tables followed by a private read-only mapping of the whole
// font file, so its 20-odd MB of outlines stay in the file's shared pages. It lives as long as the
// program: the font database keeps reading it.
bool Register(const FaceFile& file, const QString& family, bool bold) {
    const int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    void* region = MAP_FAILED;
    size_t total = 0;
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        const size_t size = static_cast<size_t>(st.st_size);
        void* view = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (view != MAP_FAILED) {
            sfnt::Face face;
            const auto tables = PrintTables(static_cast<const uint8_t*>(view), size, file.index, family, bold, &face);
            ::munmap(view, size);
            // No glyph substitutions: each character prints in the glyph the character map gives it.
            std::erase_if(face.tables, [](const sfnt::Table& t) { return t.tag == sfnt::Tag("GSUB"); });
            const std::string prefix =
                tables.empty() ? std::string() : sfnt::FacePrefix(face, tables, static_cast<size_t>(::sysconf(_SC_PAGESIZE)));
            if (!prefix.empty()) {
                total = prefix.size() + size;
                region = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                if (region != MAP_FAILED) {
                    std::memcpy(region, prefix.data(), prefix.size());
                    void* rest = static_cast<char*>(region) + prefix.size();
                    if (::mmap(rest, size, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0) == MAP_FAILED ||
                        ::mprotect(region, prefix.size(), PROT_READ) != 0) {
                        ::munmap(region, total);
                        region = MAP_FAILED;
                    }
                }
            }
        }
    }
    ::close(fd);
    if (region == MAP_FAILED) return false;
    const QByteArray data = QByteArray::fromRawData(static_cast<const char*>(region), static_cast<qsizetype>(total));
    if (QFontDatabase::addApplicationFontFromData(data) < 0) {
        ::munmap(region, total);
        return false;
    }
    return true;
}

// The print family of a family (the family itself when its face needs none), made on first use.
QString PrintFamily(const QString& family) {
    static QHash<QString, QString> known;
    const QString actual = QFontInfo(QFont(family)).family();
    auto it = known.constFind(actual);
    if (it == known.cend()) {
        const QString printFamily = actual + QStringLiteral(" Print");
        FaceFile regular, bold;
        bool made = Locate(actual, FC_WEIGHT_REGULAR, &regular) && Register(regular, printFamily, false);
        if (made && Locate(actual, FC_WEIGHT_BOLD, &bold) && !(bold == regular)) Register(bold, printFamily, true);
        it = known.insert(actual, made ? printFamily : QString());
    }
    return it->isEmpty() ? family : *it;
}

}  // namespace

QStringList Families(const QStringList& families) {
    QStringList out;
    for (const QString& f : families) out << PrintFamily(f);
    const QString fallback = PrintFamily(fonts::sansFamily());
    if (!out.contains(fallback)) out << fallback;
    return out;
}

QFont Font(const QFont& font) {
    QFont f = font;
    f.setFamilies(Families(font.families().isEmpty() ? QStringList{font.family()} : font.families()));
    return f;
}

void Apply(QTextDocument* doc) {
    doc->setDefaultFont(Font(doc->defaultFont()));
    struct Span {
        int position, length;
        QTextCharFormat format;
    };
    std::vector<Span> spans;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat f = fragment.charFormat();
            const QStringList families = f.fontFamilies().toStringList();
            if (families.isEmpty()) continue;  // the default font's, replaced above
            f.setFontFamilies(Families(families));
            spans.push_back({fragment.position(), fragment.length(), f});
        }
    QTextCursor c(doc);
    for (const Span& s : spans) {
        c.setPosition(s.position);
        c.setPosition(s.position + s.length, QTextCursor::KeepAnchor);
        c.setCharFormat(s.format);
    }
}

}  // namespace print_fonts
