// The compiler's scanner: tokens on demand from a NUL-terminated source, and
// the parser's one-token window over them. Lexical errors come back as
// error tokens whose text is the message; AdvanceToken reports them.
#include "Prelude.h"

#include <cstring>

#include "script/Compiler.h"

// ---- characters ---------------------------------------------------------------------

bool Compiler::IsEOF() {
    // Only the NUL terminator ends the text, so a NUL byte inside the source also stops scanning
    // there.
    return *scanner.Current == '\0';
}

bool Compiler::IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool Compiler::IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool Compiler::IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool Compiler::IsIdentifierStart(char c) {
    return IsAlpha(c) || c == '_' || c == '$';
}

bool Compiler::IsIdentifierBody(char c) {
    return IsIdentifierStart(c) || IsDigit(c);
}

char Compiler::PeekChar() {
    return *scanner.Current;
}

char Compiler::PeekNextChar() {
    // Testing IsEOF first keeps the look-ahead from reading past the terminator: at the end it
    // answers NUL instead of the byte after it.
    return IsEOF() ? '\0' : scanner.Current[1];
}

char Compiler::PrevChar() {
    // Reads the character just consumed, with no bounds check; NumberToken uses it to see whether
    // the digit ScanToken already took was '0'.
    return scanner.Current[-1];
}

char Compiler::AdvanceChar() {
    return *scanner.Current++;
}

bool Compiler::MatchChar(char c) {
    if (IsEOF() || *scanner.Current != c)
        return false;
    scanner.Current++;
    return true;
}

// ---- tokens -------------------------------------------------------------------------

Token Compiler::MakeToken(int type) {
    // The text is not copied but points into the source from Start to Current; Pos is 1-based, so
    // a token whose Start equals LinePos gets Pos 1.
    Token token;
    token.Type = type;
    token.Start = (char*)scanner.Start;
    token.Length = (int32_t)(scanner.Current - scanner.Start);
    token.Line = scanner.Line;
    token.Pos = (int32_t)(scanner.Start - scanner.LinePos) + 1;
    return token;
}

// The text is a C string rather than source text, as GetForEachStatement needs for the method
// names it calls; Line is 0 and Pos lacks MakeToken's +1.
Token Compiler::MakeTokenRaw(int type, const char* text) {
    Token token;
    token.Type = type;
    token.Start = (char*)text;
    token.Length = (int32_t)strlen(text);
    token.Line = 0;
    token.Pos = (int32_t)(scanner.Current - scanner.LinePos);
    return token;
}

// The message becomes the token's text, which is how AdvanceToken hands it to ErrorAt; the
// position is where scanning stopped, such as the end of the text for an unterminated string.
Token Compiler::ErrorToken(const char* message) {
    Token token;
    token.Type = TOKEN_ERROR;
    token.Start = (char*)message;
    token.Length = (int32_t)strlen(message);
    token.Line = scanner.Line;
    token.Pos = (int32_t)(scanner.Current - scanner.LinePos);
    return token;
}

// The lexeme must have exactly start + length characters and end with rest. For "for" (start 1,
// length 2, rest "or"), "foreach" fails the length test, 7 against 3, so an identifier never
// matches a keyword that is its prefix.
int Compiler::CheckKeyword(int start, int length, const char* rest, int type) {
    if (scanner.Current - scanner.Start == start + length && memcmp(scanner.Start + start, rest, (size_t)length) == 0)
        return type;
    return TOKEN_IDENTIFIER;
}

// ---- scanning -----------------------------------------------------------------------

namespace {

void NewLine() {
    // Called after the '\n' has been consumed, so LinePos lands on the first character of the new
    // line, the one MakeToken counts as column 1.
    Compiler::scanner.Line++;
    Compiler::scanner.LinePos = Compiler::scanner.Current;
}

void SkipLineComment() {
    while (Compiler::PeekChar() != '\n' && !Compiler::IsEOF())
        Compiler::AdvanceChar();
}

// A block comment that reaches the end of the text ends there quietly.
void SkipBlockComment() {
    Compiler::AdvanceChar();
    Compiler::AdvanceChar();
    while (!Compiler::IsEOF()) {
        char c = Compiler::AdvanceChar();
        // Newlines inside the comment still advance the line count, so tokens after it keep
        // correct lines.
        if (c == '\n')
            NewLine();
        else if (c == '*' && Compiler::PeekChar() == '/') {
            Compiler::AdvanceChar();
            return;
        }
    }
}

struct Keyword {
    const char* Word;
    int Type;
};

// Keywords by first letter, 'a' to 'w'.
const Keyword KeywordsA[] = {{"and", TOKEN_AND}, {"as", TOKEN_AS}, {nullptr, 0}};
const Keyword KeywordsB[] = {{"break", TOKEN_BREAK}, {nullptr, 0}};
const Keyword KeywordsC[] = {{"case", TOKEN_CASE},
                             {"class", TOKEN_CLASS},
                             {"const", TOKEN_CONST},
                             {"continue", TOKEN_CONTINUE},
                             {nullptr, 0}};
const Keyword KeywordsD[] = {{"default", TOKEN_DEFAULT}, {"do", TOKEN_DO}, {nullptr, 0}};
const Keyword KeywordsE[] = {{"else", TOKEN_ELSE}, {"enum", TOKEN_ENUM}, {"event", TOKEN_EVENT}, {nullptr, 0}};
const Keyword KeywordsF[] = {{"false", TOKEN_FALSE},
                             {"for", TOKEN_FOR},
                             {"foreach", TOKEN_FOREACH},
                             {"from", TOKEN_FROM},
                             {nullptr, 0}};
const Keyword KeywordsH[] = {{"has", TOKEN_HAS}, {nullptr, 0}};
const Keyword KeywordsI[] = {{"if", TOKEN_IF}, {"import", TOKEN_IMPORT}, {"in", TOKEN_IN}, {nullptr, 0}};
const Keyword KeywordsL[] = {{"local", TOKEN_LOCAL}, {nullptr, 0}};
const Keyword KeywordsN[] = {{"namespace", TOKEN_NAMESPACE}, {"new", TOKEN_NEW}, {"null", TOKEN_NULL}, {nullptr, 0}};
const Keyword KeywordsO[] = {{"or", TOKEN_OR}, {nullptr, 0}};
const Keyword KeywordsP[] = {{"print", TOKEN_PRINT}, {nullptr, 0}};
const Keyword KeywordsR[] = {{"repeat", TOKEN_REPEAT}, {"return", TOKEN_RETURN}, {nullptr, 0}};
const Keyword KeywordsS[] = {{"static", TOKEN_STATIC}, {"super", TOKEN_SUPER}, {"switch", TOKEN_SWITCH}, {nullptr, 0}};
const Keyword KeywordsT[] = {{"this", TOKEN_THIS}, {"true", TOKEN_TRUE}, {"typeof", TOKEN_TYPEOF}, {nullptr, 0}};
const Keyword KeywordsU[] = {{"using", TOKEN_USING}, {nullptr, 0}};
const Keyword KeywordsV[] = {{"var", TOKEN_VAR}, {nullptr, 0}};
const Keyword KeywordsW[] = {{"while", TOKEN_WHILE}, {"with", TOKEN_WITH}, {nullptr, 0}};
const Keyword KeywordsNone[] = {{nullptr, 0}};

// Indexed by first letter minus 'a', with 23 entries for 'a' through 'w'; letters with no keywords
// share KeywordsNone. For "while", 'w' - 'a' is 22, the last entry.
const Keyword* const KeywordsByLetter[23] = {
    KeywordsA, KeywordsB, KeywordsC, KeywordsD, KeywordsE, KeywordsF, KeywordsNone, KeywordsH,
    KeywordsI, KeywordsNone, KeywordsNone, KeywordsL, KeywordsNone, KeywordsN, KeywordsO, KeywordsP,
    KeywordsNone, KeywordsR, KeywordsS, KeywordsT, KeywordsU, KeywordsV, KeywordsW,
};

}  // namespace

void Compiler::SkipWhitespace() {
    // The numeric bounds only pre-filter; the switch decides, and any character it does not list
    // ends the skipping at once.
    while (PeekChar() >= 9 && PeekChar() <= 47) {
        switch (PeekChar()) {
        case ' ':
        case '\t':
        case '\r':
            AdvanceChar();
            break;
        case '\n':
            AdvanceChar();
            NewLine();
            break;
        case '/':
            if (PeekNextChar() == '/')
                SkipLineComment();
            else if (PeekNextChar() == '*')
                SkipBlockComment();
            else
                return;
            break;
        default:
            return;
        }
    }
}

int Compiler::GetKeywordType() {
    char first = *scanner.Start;
    // Tables exist only for 'a' through 'w', so any other first character, including uppercase
    // letters, '_' and '$', is an identifier at once and the table index stays in bounds.
    if (first < 'a' || first > 'w')
        return TOKEN_IDENTIFIER;
    for (const Keyword* keyword = KeywordsByLetter[first - 'a']; keyword->Word; keyword++) {
        int length = (int)strlen(keyword->Word);
        // Offset 1 skips the first letter, already matched by choosing the table; for "as" only
        // 's' is compared.
        int type = CheckKeyword(1, length - 1, keyword->Word + 1, keyword->Type);
        if (type != TOKEN_IDENTIFIER)
            return type;
    }
    return TOKEN_IDENTIFIER;
}

Token Compiler::IdentifierToken() {
    while (IsIdentifierBody(PeekChar()))
        AdvanceChar();
    return MakeToken(GetKeywordType());
}

Token Compiler::NumberToken() {
    // A leading '0' followed by 'x' or 'X' starts a hex literal; no hex digits need follow, so
    // "0x" alone is still a TOKEN_NUMBER.
    if (PrevChar() == '0' && (PeekChar() == 'x' || PeekChar() == 'X')) {
        AdvanceChar();
        while (IsHexDigit(PeekChar()))
            AdvanceChar();
        return MakeToken(TOKEN_NUMBER);
    }
    while (IsDigit(PeekChar()))
        AdvanceChar();
    // The fraction needs a digit after the dot, so "1.foo" scans as 1, '.', then an identifier,
    // and "1." stays an integer followed by a dot.
    if (PeekChar() == '.' && IsDigit(PeekNextChar())) {
        AdvanceChar();
        while (IsDigit(PeekChar()))
            AdvanceChar();
        return MakeToken(TOKEN_DECIMAL);
    }
    return MakeToken(TOKEN_NUMBER);
}

Token Compiler::StringToken() {
    while (PeekChar() != '"' && !IsEOF()) {
        char c = AdvanceChar();
        // A backslash consumes the next character too, so an escaped quote does not end the
        // string; the token keeps both quotes and the raw escapes.
        if (c == '\\' && !IsEOF())
            c = AdvanceChar();
        if (c == '\n')
            NewLine();
    }
    if (IsEOF())
        return ErrorToken("Unterminated string.");
    AdvanceChar();
    return MakeToken(TOKEN_STRING);
}

Token Compiler::ScanToken() {
    SkipWhitespace();
    // Start is set after whitespace and comments, so the token's text and column begin at its
    // first character.
    scanner.Start = scanner.Current;
    if (IsEOF())
        return MakeToken(TOKEN_EOF);

    char c = AdvanceChar();
    if (IsDigit(c))
        return NumberToken();
    if (IsIdentifierStart(c))
        return IdentifierToken();

    switch (c) {
    case '"': return StringToken();
    case '{': return MakeToken(TOKEN_LEFT_BRACE);
    case '}': return MakeToken(TOKEN_RIGHT_BRACE);
    case '(': return MakeToken(TOKEN_LEFT_PAREN);
    case ')': return MakeToken(TOKEN_RIGHT_PAREN);
    case '[': return MakeToken(TOKEN_LEFT_SQUARE_BRACE);
    case ']': return MakeToken(TOKEN_RIGHT_SQUARE_BRACE);
    case '.': return MakeToken(TOKEN_DOT);
    case '~': return MakeToken(TOKEN_BITWISE_NOT);
    case ',': return MakeToken(TOKEN_COMMA);
    case ';': return MakeToken(TOKEN_SEMICOLON);
    case ':': return MakeToken(TOKEN_COLON);
    case '?': return MakeToken(TOKEN_TERNARY);
    // For these operators MatchChar both tests and consumes '=', so the length MakeToken computes
    // covers one or two characters.
    case '!': return MakeToken(MatchChar('=') ? TOKEN_NOT_EQUALS : TOKEN_LOGICAL_NOT);
    case '=': return MakeToken(MatchChar('=') ? TOKEN_EQUALS : TOKEN_ASSIGNMENT);
    case '%': return MakeToken(MatchChar('=') ? TOKEN_ASSIGNMENT_MODULO : TOKEN_MODULO);
    case '*': return MakeToken(MatchChar('=') ? TOKEN_ASSIGNMENT_MULTIPLY : TOKEN_MULTIPLY);
    case '/': return MakeToken(MatchChar('=') ? TOKEN_ASSIGNMENT_DIVISION : TOKEN_DIVISION);
    case '^': return MakeToken(MatchChar('=') ? TOKEN_ASSIGNMENT_BITWISE_XOR : TOKEN_BITWISE_XOR);
    case '+':
        // '++' is tried first, so "++=" scans as '++' followed by '='.
        if (MatchChar('+'))
            return MakeToken(TOKEN_INCREMENT);
        return MakeToken(MatchChar('=') ? TOKEN_ASSIGNMENT_PLUS : TOKEN_PLUS);
    case '-':
        if (MatchChar('-'))
            return MakeToken(TOKEN_DECREMENT);
        return MakeToken(MatchChar('=') ? TOKEN_ASSIGNMENT_MINUS : TOKEN_MINUS);
    case '&':
        if (MatchChar('&'))
            return MakeToken(TOKEN_LOGICAL_AND);
        return MakeToken(MatchChar('=') ? TOKEN_ASSIGNMENT_BITWISE_AND : TOKEN_BITWISE_AND);
    case '|':
        if (MatchChar('|'))
            return MakeToken(TOKEN_LOGICAL_OR);
        return MakeToken(MatchChar('=') ? TOKEN_ASSIGNMENT_BITWISE_OR : TOKEN_BITWISE_OR);
    case '<':
        // '<=' is tried before '<<', and "<<=" reaches the inner MatchChar to become the shift
        // assignment; '>' follows the same order.
        if (MatchChar('='))
            return MakeToken(TOKEN_LESS_EQUAL);
        if (MatchChar('<'))
            return MakeToken(MatchChar('=') ? TOKEN_ASSIGNMENT_BITWISE_LEFT : TOKEN_BITWISE_LEFT);
        return MakeToken(TOKEN_LESS);
    case '>':
        if (MatchChar('='))
            return MakeToken(TOKEN_GREATER_EQUAL);
        if (MatchChar('>'))
            return MakeToken(MatchChar('=') ? TOKEN_ASSIGNMENT_BITWISE_RIGHT : TOKEN_BITWISE_RIGHT);
        return MakeToken(TOKEN_GREATER);
    default:
        // Any character not handled above, such as '@' or '#', yields an error token.
        return ErrorToken("Unexpected character.");
    }
}

// ---- parser window -------------------------------------------------------------------

void Compiler::AdvanceToken() {
    // The old lookahead becomes Previous first; the loop then scans past every error token,
    // reporting each, so Current is never an error token on return.
    parser.Previous = parser.Current;
    for (;;) {
        parser.Current = ScanToken();
        if (parser.Current.Type != TOKEN_ERROR)
            break;
        ErrorAt(&parser.Current, parser.Current.Start, true);
    }
}

Token Compiler::NextToken() {
    AdvanceToken();
    return parser.Previous;
}

Token Compiler::PeekToken() {
    return parser.Current;
}

Token Compiler::PrevToken() {
    return parser.Previous;
}

Token Compiler::PeekNextToken() {
    // The whole scanner and parser state is copied and restored, so this look-ahead consumes
    // nothing and line counts roll back; errors met while scanning are still reported during the
    // peek.
    Scanner savedScanner = scanner;
    Parser savedParser = parser;
    AdvanceToken();
    Token next = parser.Current;
    scanner = savedScanner;
    parser = savedParser;
    return next;
}

bool Compiler::CheckToken(int type) {
    return parser.Current.Type == type;
}

bool Compiler::MatchToken(int type) {
    if (!CheckToken(type))
        return false;
    AdvanceToken();
    return true;
}

bool Compiler::IsAssignmentToken(int type) {
    // Every token type numbered from TOKEN_ASSIGNMENT through TOKEN_ASSIGNMENT_BITWISE_OR counts,
    // so new compound assignments must sit inside that run; '++' and '--' count too.
    return type == TOKEN_DECREMENT || type == TOKEN_INCREMENT ||
           (type >= TOKEN_ASSIGNMENT && type <= TOKEN_ASSIGNMENT_BITWISE_OR);
}

bool Compiler::MatchAssignmentToken() {
    if (!IsAssignmentToken(parser.Current.Type))
        return false;
    AdvanceToken();
    return true;
}

void Compiler::ConsumeToken(int type, const char* message) {
    if (CheckToken(type)) {
        AdvanceToken();
        return;
    }
    // On a mismatch the error is reported without advancing, so the unexpected token stays
    // current.
    ErrorAtCurrent(message);
}
