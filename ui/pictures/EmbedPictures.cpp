// Build tool: converts PNGs into a C++ source of premultiplied ARGB32 pixels and one of the tables of
// EmbeddedPictures.h, so that the program never decodes a PNG to show its windows.
//   vantrel_embed_pictures OUTPUT.cpp TABLE PICTURE.png...   (TABLE: the function that gives the table)

#include <QFileInfo>
#include <QImage>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>

namespace {

constexpr int PixelsPerLine = 8;

void WritePixels(QTextStream& out, const QImage& image, qsizetype index) {
    // Rows of 32-bit pixels are what QImage needs over outside data; 16 lets the blending's vector loads start
    // aligned.
    out << "alignas(16) const std::uint32_t Pixels" << index << "[] = {";
    qsizetype written = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x, ++written) {
            out << (written % PixelsPerLine == 0 ? "\n    " : " ") << "0x"
                << QString::number(row[x], 16).rightJustified(8, u'0') << ',';
        }
    }
    out << "\n};\n\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp TABLE PICTURE.png...\n", argv[0]);
        return 2;
    }
    QSaveFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], qPrintable(file.errorString()));
        return 1;
    }
    QTextStream out(&file);
    out << "// Made from PNGs by vantrel_embed_pictures when the program is built.\n\n"
           "#include \"ui/pictures/EmbeddedPictures.h\"\n\n"
           "namespace vantrel {\n\nnamespace {\n\n";
    QStringList entries;
    for (int arg = 3; arg < argc; ++arg) {
        const QString path = QString::fromLocal8Bit(argv[arg]);
        const QImage png(path);
        if (png.isNull()) {
            std::fprintf(stderr, "%s: not a picture Qt can read\n", argv[arg]);
            return 1;
        }
        const QImage image = png.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const qsizetype index = entries.size();
        WritePixels(out, image, index);
        entries << QStringLiteral("    {\"%1\", %2, %3, Pixels%4},\n")
                       .arg(QFileInfo(path).completeBaseName())
                       .arg(image.width())
                       .arg(image.height())
                       .arg(index);
    }
    out << "const EmbeddedPicture Table[] = {\n"
        << entries.join(QString()) << "};\n\n} // namespace\n\n"
        << "std::span<const EmbeddedPicture> " << argv[2] << "() {\n    return Table;\n}\n\n} // namespace vantrel\n";
    out.flush();
    if (out.status() != QTextStream::Ok || !file.commit()) {
        std::fprintf(stderr, "%s: %s\n", argv[1], qPrintable(file.errorString()));
        return 1;
    }
    return 0;
}
