/*
 * Splits a text into tokens at single delimiter characters, cutting each token off the front of a
 * private copy of the text. SetString stores the delimiters and the mode and must come before any
 * reading, while Reinit starts a new text under the same settings. HasMoreTokens decides, from the
 * mode and what is left, whether GetNextToken has another token to give.
 */
#include "kxcore/kxStringTokenizer.h"

#include "logging/kxLogInternal.h"

namespace {

constexpr const char* kNotSetUp = "IsOk() : you should call SetString() first";

bool IsWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Only the default mode is resolved here: delimiters that are all white space, such as space and
// tab, skip empty tokens, while " ," keeps them because of the comma.
kxStringTokenizerMode ResolveMode(kxStringTokenizerMode mode, const kxString& delimiters) {
  if (mode != KX_TOKENIZE_DEFAULT) return mode;
  for (uint32 i = 0; i < delimiters.Length(); ++i) {
    if (!IsWhiteSpace(delimiters.c_str()[i])) return KX_TOKENIZE_KEEP_EMPTY;
  }
  return KX_TOKENIZE_SKIP_EMPTY;
}

}  // namespace

kxStringTokenizer::kxStringTokenizer()
    : m_position(0), m_mode(KX_TOKENIZE_UNSET), m_hasMore(false) {}

kxStringTokenizer::kxStringTokenizer(const kxString& text, const kxString& delimiters,
                                     kxStringTokenizerMode mode)
    : kxStringTokenizer() {
  SetString(text, delimiters, mode);
}

kxStringTokenizer::kxStringTokenizer(const kxString& text, const kxString& delimiters,
                                     bool withDelimiter)
    : kxStringTokenizer() {
  SetString(text, delimiters, withDelimiter);
}

void kxStringTokenizer::SetString(const kxString& text, const kxString& delimiters,
                                  kxStringTokenizerMode mode) {
  m_delimiters = delimiters;
  m_mode = ResolveMode(mode, delimiters);
  if (!IsOk()) KX_ASSERT_FAILED("you should call SetString() first");
  Restart(text);
}

void kxStringTokenizer::SetString(const kxString& text, const kxString& delimiters,
                                  bool /*withDelimiter*/) {
  SetString(text, delimiters, KX_TOKENIZE_WITH_DELIMITER);
}

void kxStringTokenizer::Reinit(const kxString& text) {
  if (!IsOk()) KX_ASSERT_FAILED("you should call SetString() first");
  Restart(text);
}

void kxStringTokenizer::Restart(const kxString& text) {
  m_text = text;
  m_position = 0;
  // An empty text has no tokens in any mode, even one that keeps empty tokens.
  m_hasMore = !text.IsEmpty();
}

bool kxStringTokenizer::HasNonDelimiter() const {
  return m_text.find_first_not_of(m_delimiters, 0) >= 0;
}

bool kxStringTokenizer::HasMoreTokens() const {
  if (!IsOk()) return KX_DCHECK_FAILED(kNotSetUp);
  if (HasNonDelimiter()) return true;
  // Only delimiters, or nothing, are left at this point. For "a,," with ",", KEEP_ALL_EMPTY gives
  // a and two empty tokens; KEEP_EMPTY gives just a, though it gives one empty token for ",,".
  switch (m_mode) {
    case KX_TOKENIZE_KEEP_ALL_EMPTY:
      return m_hasMore;
    case KX_TOKENIZE_KEEP_EMPTY:
      return m_position == 0 && m_hasMore;
    default:
      return false;
  }
}

kxString kxStringTokenizer::GetNextToken() {
  const bool acceptsEmpty = m_mode != KX_TOKENIZE_SKIP_EMPTY;
  while (HasMoreTokens()) {
    kxString token;
    int32 delimiter = m_text.find_first_of(m_delimiters, 0);
    if (delimiter >= 0) {
      uint32 cut = static_cast<uint32>(delimiter);
      uint32 kept = m_mode == KX_TOKENIZE_WITH_DELIMITER ? cut + 1 : cut;
      token = m_text.Left(kept);
      m_text.Erase(0, cut + 1);
      m_position += cut + 1;
    } else {
      token = m_text;
      m_position += m_text.Length();
      m_text.Truncate(0);
      m_hasMore = false;
    }
    // The skipping mode goes round again on an empty piece; HasMoreTokens has seen a non-delimiter
    // ahead, so a real token follows.
    if (acceptsEmpty || !token.IsEmpty()) return token;
  }
  return kxString();
}

// Counts the tokens still to come, not those already taken.
uint32 kxStringTokenizer::CountTokens() const {
  if (!IsOk()) {
    KX_DCHECK_FAILED(kNotSetUp);
    return 0;
  }
  // Counted on a copy, so that this tokenizer keeps its place.
  kxStringTokenizer copy(*this);
  uint32 count = 0;
  while (copy.HasMoreTokens()) {
    copy.GetNextToken();
    ++count;
  }
  return count;
}

kxStringArray kxStringTokenize(const kxString& text, const kxString& delimiters,
                               kxStringTokenizerMode mode) {
  kxStringArray tokens;
  kxStringTokenizer tokenizer(text, delimiters, mode);
  while (tokenizer.HasMoreTokens()) {
    kxString token = tokenizer.GetNextToken();
    tokens.AddItem(token.c_str());
  }
  return tokens;
}
