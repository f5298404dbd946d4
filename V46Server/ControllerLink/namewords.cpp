/*
 * Maps word ids to name words. Ids below DictSize come from RDict, ids 128..255 come from the
 * caller's lookup at index ID - 128, and any other id has no word. Both get_WordByID overloads
 * share WordOf and differ only in output: a QString, or a zero-terminated buffer cut to fit.
 */
#include "namewords.h"

#include <cstring>

const char* const RDict[DictSize] = {
    "", "Бухгалтерия", "Вход", "Выход", "Гардероб",
    "Дверь", "ДИП", "Директор", "Дымовой ИП", "Здание",
    "Кабинет", "Камера", "Кладовая", "Комната", "Коридор",
    "Корпус", "Кухня", "Номер", "Объект", "Объем",
    "Окно", "Отдел", "Охрана", "Палата", "Периметр",
    "Подвал", "Пол", "Потолок", "Предкладовая", "Приемная",
    "Прожектор", "Проходная", "Раздел", "Светотабло", "Секция",
    "Сирена", "Склад", "Столовая", "Табло", "Тамбур",
    "Тепловой ИП", "Тревожн. кнопка", "Туалет", "Фойе", "Фотон",
    "Холл", "Цех", "Чердак", "Тамбур-шлюз", "Этаж",
    "Офис",
};

namespace {

constexpr unsigned kFirstUserId = 128;
constexpr unsigned kLastUserId = 255;

// The word of an id in UTF-8, or null for an id without one.
const char* WordOf(unsigned ID, const UserWordLookup& userWord, size_t& length) {
  const char* word = nullptr;
  if (ID < DictSize) {
    word = RDict[ID];
    length = std::strlen(word);
  } else if (ID >= kFirstUserId && ID <= kLastUserId) {
    // Id 130 asks the lookup for index 2. A missing lookup or a null result gives an empty word,
    // so such an id still returns 0.
    word = userWord ? userWord(ID - kFirstUserId) : nullptr;
    if (word == nullptr) word = "";
    // strnlen never reads past kUserWordBytes of the user buffer.
    length = strnlen(word, kUserWordBytes);
  }
  return word;
}

}  // namespace

int get_WordByID(unsigned ID, const UserWordLookup& userWord, QString& str) {
  size_t length = 0;
  const char* word = WordOf(ID, userWord, length);
  if (word == nullptr) return 1;
  str = QString::fromUtf8(word, int(length));
  return 0;
}

int get_WordByID(unsigned ID, const UserWordLookup& userWord, char* str, size_t size) {
  size_t length = 0;
  const char* word = WordOf(ID, userWord, length);
  if (word == nullptr) return 1;
  // With no buffer the id still counts as found and nothing is written.
  if (str == nullptr || size == 0) return 0;
  // Backs off over UTF-8 continuation bytes. "Вход" into 4 bytes: length 3 lands inside "х", so it
  // drops to 2 and the result is "В".
  if (length >= size) {
    length = size - 1;
    while (length > 0 && (uint8_t(word[length]) & 0xC0) == 0x80) --length;  // not inside a character
  }
  std::memcpy(str, word, length);
  str[length] = 0;
  return 0;
}
