// kxStringTokenizer: cuts a text into tokens at delimiter characters.
#ifndef KXCORE_KXSTRINGTOKENIZER_H
#define KXCORE_KXSTRINGTOKENIZER_H

#include "kxcore/kxDefs.h"
#include "kxcore/kxString.h"
#include "kxcore/kxStringArray.h"

// Which tokens are returned.
enum kxStringTokenizerMode : int32 {
  // No text set yet.
  KX_TOKENIZE_UNSET = -1,
  // Resolved when the text is set: KEEP_EMPTY when a delimiter is not white
  // space, else SKIP_EMPTY.
  KX_TOKENIZE_DEFAULT = 0,
  // Empty tokens between delimiters, but none once only delimiters remain.
  KX_TOKENIZE_KEEP_EMPTY = 1,
  // Every empty token, the one after a final delimiter included.
  KX_TOKENIZE_KEEP_ALL_EMPTY = 2,
  // Each token ends with the delimiter that ended it.
  KX_TOKENIZE_WITH_DELIMITER = 3,
  // No empty tokens: runs of delimiters count as one.
  KX_TOKENIZE_SKIP_EMPTY = 4
};

class KX_EXPORT kxStringTokenizer {
 public:
  kxStringTokenizer();
  kxStringTokenizer(const kxString& text, const kxString& delimiters, kxStringTokenizerMode mode);
  // Mode KX_TOKENIZE_WITH_DELIMITER, whatever the flag.
  kxStringTokenizer(const kxString& text, const kxString& delimiters, bool withDelimiter);

  void SetString(const kxString& text, const kxString& delimiters, kxStringTokenizerMode mode);
  void SetString(const kxString& text, const kxString& delimiters, bool withDelimiter);
  // A new text with the same delimiters and mode.
  void Reinit(const kxString& text);

  bool HasMoreTokens() const;
  // The next token; the empty string when there is none.
  kxString GetNextToken();
  kxString NextToken() { return GetNextToken(); }
  // The number of tokens left; the tokenizer itself is not moved.
  uint32 CountTokens() const;

  // The part of the text not cut into tokens yet.
  kxString GetString() const { return m_text; }
  // The number of characters consumed so far.
  uint32 GetPosition() const { return m_position; }
  kxStringTokenizerMode GetMode() const { return m_mode; }

 protected:
  bool IsOk() const { return m_mode != KX_TOKENIZE_UNSET; }

 private:
  void Restart(const kxString& text);
  bool HasNonDelimiter() const;

  kxString m_text;
  kxString m_delimiters;
  uint32 m_position;
  kxStringTokenizerMode m_mode;
  bool m_hasMore;
};

// Every token of text, in order.
KX_EXPORT kxStringArray kxStringTokenize(const kxString& text, const kxString& delimiters,
                                         kxStringTokenizerMode mode);

#endif  // KXCORE_KXSTRINGTOKENIZER_H
