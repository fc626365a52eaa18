// The ticket layout as the designer edits it and the layout files hold it: paragraphs
// with an alignment, each a list of runs of VNI bytes sharing one format. Both the file
// reader and the document adapter build it through Append, so two layouts with the same
// text and formats compare equal.
#pragma once

#include "ticket/forms/formchar.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QRgb>

namespace hall {

inline constexpr int kLayoutDefaultHalfPoints = 20; // 10 points

struct RunFormat
{
    bool bold = false;
    int halfPoints = kLayoutDefaultHalfPoints; // font size in half points
    QRgb colour = qRgb(0, 0, 0);               // always opaque

    friend bool operator==(const RunFormat &, const RunFormat &) = default;
};

struct LayoutRun
{
    QByteArray text; // VNI bytes
    RunFormat format;

    friend bool operator==(const LayoutRun &, const LayoutRun &) = default;
};

struct LayoutParagraph
{
    LayoutAlignment alignment = LayoutAlignment::Left;
    RunFormat mark; // the format of the paragraph's end, which an empty line prints in
    QList<LayoutRun> runs;

    // Adds text in a format: joined to the last run when the format is the same; empty
    // text adds nothing.
    void Append(QByteArrayView text, const RunFormat &format);
    QByteArray Text() const;

    friend bool operator==(const LayoutParagraph &, const LayoutParagraph &) = default;
};

struct Layout
{
    // Never empty: an empty layout is one empty paragraph.
    QList<LayoutParagraph> paragraphs{LayoutParagraph{}};

    // The plain text, paragraphs joined by CR LF.
    QByteArray Text() const;

    friend bool operator==(const Layout &, const Layout &) = default;
};

// The compiler's input: every byte with its run's format and its paragraph's alignment;
// between paragraphs CR LF in the format of the ending paragraph's mark.
FormInput LayoutFormInput(const Layout &layout);

} // namespace hall
