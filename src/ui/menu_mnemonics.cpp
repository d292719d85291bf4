/*
 * Gives menu texts an Alt letter that their neighbours do not use. One way handles a finished
 * menu: it first collects the letters in use and counts the words of the items without one, then
 * assigns letters item by item. The other handles a single caption and leaves the list of taken
 * letters with the caller, who passes it from call to call. Letters are compared without regard to
 * case.
 */
#include "ui/menu_mnemonics.h"

#include <QAction>
#include <QHash>
#include <QKeySequence>
#include <QMenu>
#include <QSet>
#include <algorithm>
#include <vector>

namespace tarvolin {

namespace {

// Where each word of the text starts, in order, with the word.
struct Word {
    // Index in the full text, so that a position within the word can be turned back into one in
    // the caption.
    qsizetype at;
    QString text;
};

std::vector<Word> wordsOf(const QString& text) {
    std::vector<Word> words;
    qsizetype start = -1;
    // Runs one step past the end so that a word touching the end is closed too: "Mode 1" gives
    // "Mode" at 0 and "1" at 5.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool inWord = i < text.size() && !text[i].isSpace();
        if (inWord && start < 0)
            start = i;
        if (!inWord && start >= 0) {
            words.push_back({start, text.mid(start, i - start)});
            start = -1;
        }
    }
    return words;
}

bool usable(QChar c) {
    return c.isLetterOrNumber();
}

}  // namespace

QString LiteralMenuText(const QString& text) {
    QString literal = text;
    return literal.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void AddMissingMnemonics(QMenu& menu) {
    // This pass must finish before any letter is given out, or an early item could take the letter
    // of a later one that already has its own.
    QSet<QChar> taken;
    std::vector<QAction*> missing;
    QHash<QString, int> wordCounts;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator())
            continue;
        const QKeySequence mnemonic = QKeySequence::mnemonic(action->text());
        if (!mnemonic.isEmpty()) {
            taken.insert(QChar(mnemonic[0].key()).toLower());
            continue;
        }
        missing.push_back(action);
        for (const Word& word : wordsOf(action->text()))
            ++wordCounts[word.text.toLower()];
    }
    for (QAction* action : missing) {
        const QString text = action->text();
        const std::vector<Word> words = wordsOf(text);
        qsizetype chosen = -1;
        // The first hit wins and later calls change nothing, so the order of the loops below is
        // the order of preference.
        auto tryAt = [&](qsizetype at) {
            if (chosen < 0 && usable(text[at]) && !taken.contains(text[at].toLower()))
                chosen = at;
        };
        // A word only this item has tells it apart: its first letter or digit ("mode 1"), else
        // one from its end (two serials differ there). Then the first letter of any word, then
        // any letter or digit.
        for (const Word& word : words) {
            // With "Mode 1" and "Mode 2", "mode" counts 2 and is skipped, while "1" counts 1 and
            // gives "Mode &1".
            if (wordCounts.value(word.text.toLower()) != 1)
                continue;
            const auto first = std::find_if(word.text.begin(), word.text.end(), usable);
            if (first != word.text.end())
                tryAt(word.at + (first - word.text.begin()));
            // For "A100" and then "A101", the first takes "a" and the second its last "1".
            for (qsizetype i = word.text.size() - 1; i >= 0; --i)
                tryAt(word.at + i);
        }
        for (const Word& word : words)
            tryAt(word.at);
        for (qsizetype i = 0; i < text.size(); ++i)
            tryAt(i);
        if (chosen < 0)
            continue;  // every letter of it is taken: the arrow keys still reach it
        taken.insert(text[chosen].toLower());
        action->setText(QString(text).insert(chosen, QLatin1Char('&')));
    }
}

QString WithMnemonic(const QString& text, QString& taken) {
    auto free = [&](qsizetype i) {
        return text[i].isLetter() && !taken.contains(text[i], Qt::CaseInsensitive);
    };
    qsizetype chosen = -1;
    for (const Word& word : wordsOf(text)) {
        if (free(word.at)) {
            chosen = word.at;
            break;
        }
    }
    for (qsizetype i = 0; i < text.size() && chosen < 0; ++i) {
        if (free(i))
            chosen = i;
    }
    // No free letter: the text comes back without a mnemonic and `taken` stays as it was.
    if (chosen < 0)
        return LiteralMenuText(text);
    taken += text[chosen].toLower();
    // The text is split before its ampersands are doubled, because `chosen` counts in the
    // undoubled text. With "l" taken, "Lights & Sound" is split at 9 and becomes "Lights &&
    // &Sound".
    return LiteralMenuText(text.left(chosen)) + QLatin1Char('&') +
           LiteralMenuText(text.mid(chosen));
}

}  // namespace tarvolin
