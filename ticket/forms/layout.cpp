// The layout model and its compiler input.
#include "ticket/forms/layout.h"

namespace hall {

namespace {

FormChar MakeFormChar(char byte, const RunFormat &format, LayoutAlignment alignment)
{
    // Half points halve into points, so 21 half points become 10.5.
    return FormChar{byte, format.bold, format.halfPoints / 2.0, format.colour, alignment};
}

} // namespace

void LayoutParagraph::Append(QByteArrayView text, const RunFormat &format)
{
    if (text.isEmpty())
        return;
    // Joining equal formats stores text that arrives in several pieces of one format as a single
    // run, so layout comparison does not depend on how the text came in.
    if (!runs.isEmpty() && runs.back().format == format)
        runs.back().text.append(text);
    else
        runs.append(LayoutRun{text.toByteArray(), format});
}

QByteArray LayoutParagraph::Text() const
{
    QByteArray text;
    for (const LayoutRun &run : runs)
        text.append(run.text);
    return text;
}

QByteArray Layout::Text() const
{
    QByteArray text;
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        if (p > 0)
            text.append("\r\n");
        text.append(paragraphs.at(p).Text());
    }
    return text;
}

FormInput LayoutFormInput(const Layout &layout)
{
    FormInput input;
    for (qsizetype p = 0; p < layout.paragraphs.size(); ++p) {
        const LayoutParagraph &paragraph = layout.paragraphs.at(p);
        // CR LF goes before each paragraph but the first, so none follows the last; an empty
        // paragraph that is not the last still yields its CR LF in its mark's format and
        // alignment.
        if (p > 0) {
            // The line end belongs to the paragraph it ends.
            const LayoutParagraph &ended = layout.paragraphs.at(p - 1);
            input.append(MakeFormChar('\r', ended.mark, ended.alignment));
            input.append(MakeFormChar('\n', ended.mark, ended.alignment));
        }
        for (const LayoutRun &run : paragraph.runs) {
            for (const char byte : run.text)
                input.append(MakeFormChar(byte, run.format, paragraph.alignment));
        }
    }
    return input;
}

} // namespace hall
