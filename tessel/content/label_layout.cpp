// Laying out an atlas label's text: lines, letter positions from the
// atlas's metrics and the font's kerning, cutting to the label's height,
// breaking lines at the maximum width and aligning them.
#include <algorithm>

#include "tessel/content/font.h"
#include "tessel/content/label.h"
#include "tessel/core/director.h"
#include "tessel/core/log.h"
#include "tessel/core/string_utils.h"

namespace tessel {

namespace {

void trimTrailingSpaces(std::u16string& text) {
    while (!text.empty() && StringUtils::isUnicodeSpace(text.back())) text.pop_back();
}

// True only when every unit is the plain space U+0020, so other Unicode spaces count as letters
// here, and an empty string also counts as only spaces because all_of holds on an empty range;
// breakLines relies on this to clear an empty or blank line before a wrap instead of starting it
// with a newline.
bool onlySpaces(const std::u16string& text) {
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u' '; });
}

// The ranges are the UTF-16 lead (0xD800 to 0xDBFF) and trail (0xDC00 to 0xDFFF) surrogates;
// together they rebuild a code point above U+FFFF.
bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Names the letter at `index` by its code point: a UTF-16 unit is no byte a
// log line could print. A letter beyond the first plane takes two units and
// is named once, at its first.
void logMissingLetter(const std::u16string& text, size_t index) {
    const char16_t unit = text[index];
    if (isLowSurrogate(unit) && index > 0 && isHighSurrogate(text[index - 1])) return;
    unsigned long codePoint = unit;
    if (isHighSurrogate(unit) && index + 1 < text.size() && isLowSurrogate(text[index + 1])) {
        // Each unit carries ten bits above its base. For the pair 0xD83D 0xDE00: (0x3D << 10) =
        // 0xF400, plus 0x200, plus 0x10000, gives U+1F600.
        codePoint = 0x10000UL + ((static_cast<unsigned long>(unit) - 0xD800UL) << 10) +
                    (static_cast<unsigned long>(text[index + 1]) - 0xDC00UL);
    }
    log("WARNING: can't find letter definition in font file for letter: U+%04lX", codePoint);
}

}  // namespace

// Counts lines in _currentText for placeLetters, which multiplies them by the line height. Empty
// text has 0 lines.
void Label::countLines() {
    if (_currentText.empty()) {
        _lineCount = 0;
        return;
    }
    // A trailing newline adds no line.
    _lineCount = 1 + static_cast<int>(std::count(_currentText.begin(), _currentText.end() - 1, u'\n'));
}

bool Label::computeKernings(const std::u16string& text) {
    // Clearing first means text without kernings never reuses the previous text's values, which
    // placeLetters reads by unit index.
    _kernings.clear();
    if (!_fontAtlas || !_fontAtlas->getFont()) return false;
    _kernings = _fontAtlas->getFont()->getKerningsForText(text);
    // Returns false when there is no atlas or font, or when the font gives no kernings; the result
    // is then an empty vector.
    return !_kernings.empty();
}

// The vector grows so that index fits, and it can stay longer than the text. Every call counts
// toward _lettersShown, even for a letter with an invalid definition. The return value tells
// placeLetters whether to move the pen.
bool Label::recordLetter(const Vec2& position, const LetterDefinition& definition, int index) {
    if (static_cast<size_t>(index) >= _letterRecords.size()) _letterRecords.resize(static_cast<size_t>(index) + 1);
    LetterRecord& record = _letterRecords[static_cast<size_t>(index)];
    record.definition = definition;
    record.position = position;
    record.contentSize = Size(definition.width, definition.height);
    ++_lettersShown;
    return definition.valid;
}

// Newlines take a record too, so _lettersShown stays equal to the index of the next unit.
// breakLines and alignLines depend on that. Only the valid flag is cleared; the old position
// stays.
void Label::recordPlaceholder(int index) {
    if (static_cast<size_t>(index) >= _letterRecords.size()) _letterRecords.resize(static_cast<size_t>(index) + 1);
    _letterRecords[static_cast<size_t>(index)].definition.valid = false;
    ++_lettersShown;
}

bool Label::placeLetters() {
    // _lettersShown is rebuilt from zero on each pass and ends at the first unit that was not
    // placed.
    _lettersShown = 0;
    const int count = static_cast<int>(_currentText.size());
    if (count == 0 || !_fontAtlas) return false;
    const float scale = _director->getContentScaleFactor();
    const float lineHeight = _lineHeight;
    const float totalHeight = lineHeight * static_cast<float>(std::max(_lineCount, 0));

    const bool hasHeight = _labelHeight > 0.0f;
    const float labelHeight = _labelHeight * scale;
    float startY = totalHeight;
    if (hasHeight) {
        float blockHeight = totalHeight;
        if (labelHeight < totalHeight && lineHeight > 0.0f) {
            // Rounds the block down to whole lines. For example, label height 50, line height 20
            // and text height 60 give 2 lines, a block of 40, and a CENTER start of (50+40)/2 =
            // 45.
            blockHeight = lineHeight * static_cast<float>(static_cast<int>(labelHeight / lineHeight));
        }
        switch (_vAlignment) {
            case TextVAlignment::BOTTOM:
                startY = blockHeight;
                break;
            case TextVAlignment::CENTER:
                startY = (labelHeight + blockHeight) / 2.0f;
                break;
            default:
                // TOP, or any other alignment, starts the pen at the label's top. Without a label
                // height, the pen starts at the text's own height.
                startY = labelHeight;
                break;
        }
    }

    float penX = 0.0f;
    float penY = startY;
    float longestLine = 0.0f;
    LetterDefinition definition;
    bool lastFound = false;
    for (int i = 0; i < count; ++i) {
        const char16_t unit = _currentText[static_cast<size_t>(i)];
        lastFound = _fontAtlas->getLetterDefinition(unit, definition);
        // Offsets are cut toward zero to whole pixels. The -1 values for a letter the atlas lacks
        // are never used, because recordLetter then returns false and the pen stays put.
        const float offsetX = lastFound ? static_cast<float>(static_cast<int>(definition.offsetX)) : -1.0f;
        const float offsetY = lastFound ? static_cast<float>(static_cast<int>(definition.offsetY)) : -1.0f;
        const float advance = lastFound ? static_cast<float>(definition.xAdvance) : -1.0f;

        if (unit == u'\n') {
            recordPlaceholder(i);
            penY -= lineHeight;
            // Only whole lines are shown.
            if (penY < lineHeight) break;
            penX = 0.0f;
            continue;
        }
        const float kerning =
            static_cast<size_t>(i) < _kernings.size() ? static_cast<float>(_kernings[static_cast<size_t>(i)]) : 0.0f;
        // The pen works in pixels and the records are kept in points, so both axes are divided by
        // the content scale factor.
        const Vec2 position((penX + offsetX + kerning) / scale, (penY - offsetY) / scale);
        if (recordLetter(position, definition, i)) {
            const float end = penX + advance + kerning;
            longestLine = std::max(longestLine, end);
            penX = end;
        } else {
            // A letter the atlas lacks adds no width and is logged by code point.
            logMissingLetter(_currentText, static_cast<size_t>(i));
        }
    }
    // A last letter whose image reaches past its advance widens the line.
    if (lastFound && static_cast<float>(definition.xAdvance) < definition.width * scale) {
        longestLine += definition.width * scale - static_cast<float>(definition.xAdvance);
    }
    // With a label height set, the content is that tall even when lines were cut.
    const float contentHeight = hasHeight ? labelHeight : totalHeight;
    setContentSize(Size(longestLine / scale, contentHeight / scale));
    return true;
}

bool Label::breakLines() {
    const float maxWidth = _maxLineWidth;
    // Widths are compared after multiplying positions by the node's X scale, so maxWidth is
    // measured in scaled units.
    const float scale = getScaleX();
    std::u16string newText;
    std::u16string word;
    word.reserve(25);
    // A value of -1 means no word or line has started; the next placed letter sets it.
    float startOfWord = -1.0f;
    float startOfLine = -1.0f;
    bool inWord = false;
    bool inLine = false;
    // Only placed units are walked. Units that placeLetters cut never reach newText, so the text
    // stays cut.
    const int shown = std::min(_lettersShown, static_cast<int>(_currentText.size()));

    int j = 0;
    while (j < shown) {
        // Placeholders and letters without a definition: newlines end the
        // line, the others are dropped.
        while (j < shown && !_letterRecords[static_cast<size_t>(j)].definition.valid) {
            if (_currentText[static_cast<size_t>(j)] == u'\n') {
                trimTrailingSpaces(word);
                word += u'\n';
                newText += word;
                word.clear();
                inWord = inLine = false;
                startOfWord = startOfLine = -1.0f;
            }
            ++j;
        }
        if (j >= shown) break;

        const char16_t c = _currentText[static_cast<size_t>(j)];
        const LetterRecord& record = _letterRecords[static_cast<size_t>(j)];
        // A word starts at its first letter's x, and a line starts where its first word starts.
        if (!inWord) startOfWord = scale * record.position.x;
        if (!inLine) startOfLine = startOfWord;

        // A space closes the word: the word and the space are committed, and the line continues.
        if (StringUtils::isUnicodeSpace(c)) {
            word += c;
            newText += word;
            word.clear();
            inWord = false;
            inLine = true;
            startOfWord = -1.0f;
            ++j;
            continue;
        }
        const bool cjk = StringUtils::isCJKUnicode(c);
        // A non-CJK letter after a CJK letter commits the pending CJK run, so a break can fall
        // between them; the letter begins the next word.
        if (!cjk && !word.empty() && StringUtils::isCJKUnicode(word.back())) {
            newText += word;
            word.clear();
            word += c;
            inWord = false;
            inLine = true;
            startOfWord = -1.0f;
            ++j;
            continue;
        }
        // The test is the letter's right edge against the line's start. For example, a start of 0,
        // x of 90, width of 12 and scale of 1 give 102, which exceeds a maxWidth of 100, so the
        // line is full.
        if (scale * (record.position.x + record.contentSize.width) - startOfLine <= maxWidth) {
            word += c;
            inWord = inLine = true;
            ++j;
            continue;
        }

        // The line is full.
        if (!_lineBreakWithoutSpaces && !cjk) {
            // Word wrap: the word moves to the next line whole.
            word += c;
            if (onlySpaces(newText)) {
                newText.clear();
            } else {
                trimTrailingSpaces(newText);
            }
            // A word wider than the line overflows it letter after letter;
            // it still starts one new line, not one per letter.
            if (!newText.empty() && newText.back() != u'\n') newText += u'\n';
            // The line restarts at the carried word: the next letter sets startOfLine from the
            // startOfWord that is kept here.
            inLine = false;
            inWord = true;
            startOfLine = -1.0f;
            ++j;
        } else {
            // This is a character break. The pending word ends the line, and c is not consumed
            // unless the word was empty, so c is retried as the first letter of the next line. For
            // example, with "ab" full at c, the result is "ab\n" and c goes on the next line.
            trimTrailingSpaces(word);
            bool taken = false;
            if (word.empty()) {
                // At least one letter a line.
                word += c;
                taken = true;
            }
            word += u'\n';
            newText += word;
            word.clear();
            inWord = inLine = false;
            startOfWord = startOfLine = -1.0f;
            if (taken) ++j;
        }
    }
    newText += word;
    // _letterRecords still describe the old text until letters are placed again; the line count
    // and kernings are rebuilt here because the unit indices shifted.
    _currentText = newText;
    countLines();
    computeKernings(_currentText);
    return true;
}

bool Label::alignLines() {
    // A set label width wider than the text becomes the width that lines align within.
    if (_labelWidth > _contentSize.width) setContentSize(Size(_labelWidth, _contentSize.height));
    const float width = _contentSize.width;
    const int shown = _lettersShown;
    int aligned = 0;    // units of earlier lines
    int linesPassed = 0;
    int lineLength = 0;
    // Reading one unit past the last, which gives the '\0' sentinel when it lies beyond the text,
    // closes the last line.
    for (int index = 0; index <= shown; ++index) {
        const char16_t unit =
            static_cast<size_t>(index) < _currentText.size() ? _currentText[static_cast<size_t>(index)] : u'\0';
        if (unit != u'\n' && unit != u'\0') {
            ++lineLength;
            continue;
        }
        if (lineLength == 0) {
            // An empty line only consumes its newline.
            ++linesPassed;
            continue;
        }
        // Each earlier line used its units plus one newline. For example, in "ab\ncd" the second
        // line spans indices 2+1 = 3 to 4.
        const int first = aligned + linesPassed;
        const int last = first + lineLength - 1;
        // A line is moved only when its last unit was placed and has a valid definition.
        if (last < shown) {
            const LetterRecord& lastRecord = _letterRecords[static_cast<size_t>(last)];
            if (lastRecord.definition.valid) {
                float shift = 0.0f;
                // The last letter's right edge stands for the line's width. For example, with
                // width 100 and right edge 60, RIGHT shifts by 40, CENTER by 20, and LEFT does not
                // move the line.
                const float right = lastRecord.position.x + lastRecord.contentSize.width;
                if (_hAlignment == TextHAlignment::RIGHT) shift = width - right;
                if (_hAlignment == TextHAlignment::CENTER) shift = width / 2.0f - right / 2.0f;
                if (shift != 0.0f) {
                    for (int k = first; k <= last; ++k) _letterRecords[static_cast<size_t>(k)].position.x += shift;
                }
            }
        }
        aligned += lineLength;
        ++linesPassed;
        lineLength = 0;
    }
    return true;
}

}  // namespace tessel
