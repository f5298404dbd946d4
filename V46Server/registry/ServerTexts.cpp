/*
 * Defines the server's own short UTF-8 texts that the header declares.
 */
#include "ServerTexts.h"

const char* const sYesConnect = "Есть";
const char* const sNotConnect = "Нет";
const char* const sZoneStr = "Зона :";
const char* const sVideoStr = "Видео";
const char* const sZoneStr1 = "Зона";
const char* const sAreaStr = "Область";
