<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>AX25_interface</name>
    <message>
        <location filename="../transport/ax25_interface.cpp" line="+59"/>
        <source>Socket error %1</source>
        <translation>Ошибка сокета %1</translation>
    </message>
</context>
<context>
    <name>CmdRepeatDockWidget</name>
    <message>
        <location filename="../tables/cmdrepeatdock.cpp" line="+48"/>
        <source>To Queue</source>
        <translation>В очередь</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Add command to queue</source>
        <translation>Добавить команду в очередь</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Repeat</source>
        <translation>Повтор</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Send command to server</source>
        <translation>Отправить команду на сервер</translation>
    </message>
    <message>
        <location line="+66"/>
        <source>Schedule is empty - nothing to send.</source>
        <translation>Расписание пусто — отправлять нечего.</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>You try to send DATAIN, not COMMAND. Nothing has done.</source>
        <translation>Вы пытаетесь отправить DATAIN, а не COMMAND. Ничего не сделано.</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>Copy</source>
        <translation>Копировать</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Can&apos;t open file %1</source>
        <translation>Не удаётся открыть файл %1</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Error reading command repeat list file at &quot;%1&quot;, insertion skipped</source>
        <translation>Ошибка чтения файла списка повтора команд в строке «%1», вставка пропущена</translation>
    </message>
</context>
<context>
    <name>CmdTreeDockWidget</name>
    <message>
        <location filename="../tables/cmdtreedock.cpp" line="+27"/>
        <source>Enter filter expression</source>
        <translation>Введите выражение фильтра</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Hide telemetry</source>
        <translation>Скрыть телеметрию</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Hide telemetry messages, show only commands</source>
        <translation>Скрыть сообщения телеметрии, показывать только команды</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Filter unknown</source>
        <translation>Отсеивать неизвестные</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Reject messages from unrecognized devices</source>
        <translation>Отбрасывать сообщения от нераспознанных устройств</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Remove all filters</source>
        <translation>Снять все фильтры</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Select packet</source>
        <translation>Выберите пакет</translation>
    </message>
    <message>
        <location line="+123"/>
        <source>All on</source>
        <translation>Включить все</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>All off</source>
        <translation>Выключить все</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Collapse all</source>
        <translation>Свернуть все</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Expand all</source>
        <translation>Развернуть все</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Expand 1</source>
        <translation>Развернуть 1 уровень</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Expand 2</source>
        <translation>Развернуть 2 уровня</translation>
    </message>
</context>
<context>
    <name>CommandSchedule</name>
    <message>
        <location filename="../tables/commandschedule.cpp" line="+32"/>
        <source>Send Schedule</source>
        <translation>Отправить расписание</translation>
    </message>
    <message>
        <location line="+67"/>
        <source>Schedule is too long: its binary block of %1 bytes exceeds the %2 bytes one message carries. Nothing was sent.</source>
        <translation>Расписание слишком длинное: его двоичный блок в %1 байт больше %2 байт, которые вмещает одно сообщение. Ничего не отправлено.</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>Schedule is empty - nothing to save</source>
        <translation>Расписание пусто — сохранять нечего</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Save table to file</source>
        <translation>Сохранить таблицу в файл</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Dravin Queue (*%1);;Dravin Binary Queue (*%2)</source>
        <translation>Очередь Dravin (*%1);;Двоичная очередь Dravin (*%2)</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Save table to file...</source>
        <translation>Сохранение таблицы в файл...</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>File saved successfully.</source>
        <translation>Файл успешно сохранён.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source> Warning: empty file!</source>
        <translation> Предупреждение: файл пуст!</translation>
    </message>
    <message>
        <location line="+4"/>
        <source> Warning: File write failed!</source>
        <translation> Предупреждение: не удалось записать файл!</translation>
    </message>
</context>
<context>
    <name>ConnectorsFactory</name>
    <message>
        <location filename="../transport/connectors_factory.cpp" line="+63"/>
        <source>AGWPE hw-interface will be used.</source>
        <translation>Будет использован аппаратный интерфейс AGWPE.</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>KISSTCP hw-interface will be used.</source>
        <translation>Будет использован аппаратный интерфейс KISSTCP.</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>UDP connection will be used.</source>
        <translation>Будет использовано соединение UDP.</translation>
    </message>
</context>
<context>
    <name>CreateDockWidgetDialog</name>
    <message>
        <location filename="../app/createdockwidgetdialog.cpp" line="+13"/>
        <source>New panel setup</source>
        <translation>Настройка новой панели</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Panel name:</source>
        <translation>Имя панели:</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Location:</source>
        <translation>Расположение:</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Top</source>
        <translation>Сверху</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Left</source>
        <translation>Слева</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Right</source>
        <translation>Справа</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Bottom</source>
        <translation>Снизу</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Restore</source>
        <translation>Восстановить</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Ok</source>
        <translation>ОК</translation>
    </message>
</context>
<context>
    <name>DcdTcpClient</name>
    <message>
        <location filename="../transport/dcdtcpclient.cpp" line="+64"/>
        <source>Dravin server connection tool bar</source>
        <translation>Панель подключения к серверу Dravin</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Server</source>
        <translation>Сервер</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>DCD server</source>
        <translation>Сервер DCD</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Satellite connection</source>
        <translation>Связь со спутником</translation>
    </message>
    <message>
        <location line="+2"/>
        <location line="+100"/>
        <location line="+10"/>
        <source>Disconnect</source>
        <translation>Отключиться</translation>
    </message>
    <message>
        <location line="-69"/>
        <source>Link %1: connection restored.</source>
        <translation>Канал %1: связь восстановлена.</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Link %1: connection failed, retrying every second.</source>
        <translation>Канал %1: связь потеряна, повтор попытки каждую секунду.</translation>
    </message>
    <message>
        <location line="+33"/>
        <location line="+29"/>
        <source>Server connection status: Connected</source>
        <translation>Связь с сервером: подключено</translation>
    </message>
    <message>
        <location line="-10"/>
        <source>Server connection status: Pending...</source>
        <translation>Связь с сервером: подключение...</translation>
    </message>
    <message>
        <location line="+4"/>
        <location line="+11"/>
        <source>Connect</source>
        <translation>Подключиться</translation>
    </message>
    <message>
        <location line="-10"/>
        <source>Server connection status: No connection</source>
        <translation>Связь с сервером: нет соединения</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Server connection status: Error!</source>
        <translation>Связь с сервером: ошибка!</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>Satellite connection status: Connected</source>
        <translation>Связь со спутником: подключено</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Satellite connection status: Pending...</source>
        <translation>Связь со спутником: подключение...</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Satellite connection status: Error!</source>
        <translation>Связь со спутником: ошибка!</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Satellite connection status: Unknown</source>
        <translation>Связь со спутником: неизвестно</translation>
    </message>
</context>
<context>
    <name>DravinConfigData</name>
    <message>
        <location filename="../model/dravinconfigdata_dialog.cpp" line="+37"/>
        <source>Parameters</source>
        <translation>Параметры</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Application parameters:</source>
        <translation>Параметры приложения:</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Ok</source>
        <translation>ОК</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Groups</source>
        <translation>Группы</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Name</source>
        <translation>Имя</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Value</source>
        <translation>Значение</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Description</source>
        <translation>Описание</translation>
    </message>
    <message>
        <location line="+39"/>
        <source>All</source>
        <translation>Все</translation>
    </message>
</context>
<context>
    <name>DravinFWManager</name>
    <message>
        <location filename="../firmware/dravinfwmanager.cpp" line="+93"/>
        <source>Memory map not found</source>
        <translation>Карта памяти не найдена</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Memory map description was not found for device %1
</source>
        <translation>Описание карты памяти устройства %1 не найдено
</translation>
    </message>
    <message>
        <location line="+10"/>
        <location line="+45"/>
        <source>Memory descriptor not found</source>
        <translation>Дескриптор памяти не найден</translation>
    </message>
    <message>
        <location line="-44"/>
        <source>Memory access description block was not found for device %1
</source>
        <translation>Блок описания доступа к памяти устройства %1 не найден
</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Write memory command %1 not found for device %2
</source>
        <translation>Команда записи памяти %1 для устройства %2 не найдена
</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Firmware update command %1 not found for device %2
</source>
        <translation>Команда обновления прошивки %1 для устройства %2 не найдена
</translation>
    </message>
    <message>
        <location line="+69"/>
        <source>File to send</source>
        <translation>Файл для отправки</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Binary (*.bin);;All files (*.*)</source>
        <translation>Двоичные (*.bin);;Все файлы (*.*)</translation>
    </message>
    <message>
        <location line="+11"/>
        <location filename="../firmware/fwtransferengine.cpp" line="+137"/>
        <source>Can&apos;t open file %1</source>
        <translation>Не удаётся открыть файл %1</translation>
    </message>
    <message>
        <location line="+50"/>
        <source>Write memory command not found.</source>
        <translation>Команда записи памяти не найдена.</translation>
    </message>
    <message>
        <location line="+2"/>
        <location line="+73"/>
        <source>Address field not found.</source>
        <translation>Поле адреса не найдено.</translation>
    </message>
    <message>
        <location line="-71"/>
        <source>Size field not found.</source>
        <translation>Поле размера не найдено.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Data field not found.</source>
        <translation>Поле данных не найдено.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>File not found.</source>
        <translation>Файл не найден.</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Wrong block size format.</source>
        <translation>Неверный формат размера блока.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Wrong write cmd period input.</source>
        <translation>Неверно задан период команд записи.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Repeat time %1 ms is too short, %2 ms is used.</source>
        <translation>Период повтора %1 мс слишком мал, используется %2 мс.</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Wrong erase timer input.</source>
        <translation>Неверно задано время стирания.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Wrong block number input.</source>
        <translation>Неверно задан номер блока.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Wrong address format.</source>
        <translation>Неверный формат адреса.</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>wrong firmware address format</source>
        <translation>неверный формат адреса прошивки</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>wrong firmware size format</source>
        <translation>неверный формат размера прошивки</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>wrong crc32 format</source>
        <translation>неверный формат crc32</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>firmware address field not found</source>
        <translation>поле адреса прошивки не найдено</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>firmware size field not found</source>
        <translation>поле размера прошивки не найдено</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>checksum address field not found</source>
        <translation>поле контрольной суммы не найдено</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>No unit chosen: choose the device in the Device list; nothing was sent.</source>
        <translation>Блок не выбран: выберите устройство в списке «Устройство»; ничего не отправлено.</translation>
    </message>
    <message>
        <location line="+12"/>
        <location line="+22"/>
        <source>write operation aborted</source>
        <translation>запись прервана</translation>
    </message>
    <message>
        <location line="-11"/>
        <location line="+30"/>
        <source>firmware update operation aborted</source>
        <translation>обновление прошивки прервано</translation>
    </message>
    <message>
        <location line="-15"/>
        <location filename="../firmware/dravinfwmanager_transfer.cpp" line="+70"/>
        <source>Pause</source>
        <translation>Пауза</translation>
    </message>
    <message>
        <location filename="../firmware/dravinfwmanager_dialog.cpp" line="+60"/>
        <source>Dravin firmware manager</source>
        <translation>Менеджер прошивки Dravin</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Write memory settings</source>
        <translation>Параметры записи памяти</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Select...</source>
        <translation>Выбрать...</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Select firmware file</source>
        <translation>Выберите файл прошивки</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>File: </source>
        <translation>Файл: </translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Device: </source>
        <translation>Устройство: </translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Memory select: </source>
        <translation>Область памяти: </translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Write memory command: </source>
        <translation>Команда записи памяти: </translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Base address field: </source>
        <translation>Поле базового адреса: </translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Size of data field: </source>
        <translation>Поле размера данных: </translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Data buffer field: </source>
        <translation>Поле буфера данных: </translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Boot mode</source>
        <translation>Режим загрузчика</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Sends command to unit to enter the Bootloader Mode</source>
        <translation>Отправляет блоку команду перейти в режим загрузчика</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Block size, bytes: </source>
        <translation>Размер блока, байт: </translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Erase Flash</source>
        <translation>Стереть Flash</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Sends command to unit to erase Flash memory. Flash must be erased before write new data</source>
        <translation>Отправляет блоку команду стереть Flash-память. Flash нужно стереть перед записью новых данных</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Erase time, sec: </source>
        <translation>Время стирания, с: </translation>
    </message>
    <message>
        <location line="+2"/>
        <location line="+49"/>
        <location filename="../firmware/dravinfwmanager_transfer.cpp" line="+6"/>
        <source>Transmit file</source>
        <translation>Передать файл</translation>
    </message>
    <message>
        <location line="-48"/>
        <source>Generate packets and start transmition to unit</source>
        <translation>Сформировать пакеты и начать передачу блоку</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Repeat time, ms: </source>
        <translation>Период повтора, мс: </translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Transmit since packet number: </source>
        <translation>Передавать с пакета номер: </translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Delete temp files: </source>
        <translation>Удалять временные файлы: </translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Update firmware settings</source>
        <translation>Параметры обновления прошивки</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Firmware update command: </source>
        <translation>Команда обновления прошивки: </translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Firmware address field: </source>
        <translation>Поле адреса прошивки: </translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Firmware size field: </source>
        <translation>Поле размера прошивки: </translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Firmware checksum field: </source>
        <translation>Поле контрольной суммы прошивки: </translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Burn</source>
        <translation>Прошить</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Abort</source>
        <translation>Стоп</translation>
    </message>
    <message>
        <location filename="../firmware/fwtransferengine.cpp" line="-71"/>
        <source>Command %1 for device %2 doesn&apos;t exist</source>
        <translation>Команды %1 для устройства %2 не существует</translation>
    </message>
    <message>
        <location line="+45"/>
        <source>Can&apos;t compose message %1 for device %2</source>
        <translation>Не удаётся составить сообщение %1 для устройства %2</translation>
    </message>
    <message>
        <location line="+51"/>
        <source>File %1 is empty</source>
        <translation>Файл %1 пуст</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Transmit since packet %1: the file has %2 packets</source>
        <translation>Передача с пакета %1: в файле всего %2 пакетов</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>Boot mode command sent; no answer is awaited</source>
        <translation>Команда перехода в загрузчик отправлена; ответ не ожидается</translation>
    </message>
    <message>
        <location line="+55"/>
        <source>Can&apos;t create file %1</source>
        <translation>Не удаётся создать файл %1</translation>
    </message>
    <message>
        <location line="+63"/>
        <source>Transfer complete</source>
        <translation>Передача завершена</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Sending packets, %1 remains</source>
        <translation>Отправка пакетов, осталось %1</translation>
    </message>
    <message>
        <location filename="../firmware/dravinfwmanager_transfer.cpp" line="-17"/>
        <source>Resume</source>
        <translation>Продолжить</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>You are trying to start FW update with incorrect parameters!</source>
        <translation>Вы пытаетесь начать обновление прошивки с неверными параметрами!</translation>
    </message>
    <message>
        <location filename="../firmware/fwtransferengine.cpp" line="+35"/>
        <source>Canceled by user</source>
        <translation>Отменено пользователем</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Can&apos;t remove temp file %1</source>
        <translation>Не удаётся удалить временный файл %1</translation>
    </message>
</context>
<context>
    <name>DravinFieldRecord</name>
    <message>
        <location filename="../model/dravinfieldrecord.cpp" line="+111"/>
        <source>Unknown string with type: %1</source>
        <translation>Неизвестное название типа: %1</translation>
    </message>
    <message>
        <location line="+136"/>
        <source>   Field: %1 %2 %3
</source>
        <translation>   Поле: %1 %2 %3
</translation>
    </message>
</context>
<context>
    <name>DravinFieldsTADockWidget</name>
    <message>
        <location filename="../tables/dravinfieldsdock.cpp" line="+62"/>
        <source>DraVIN packet contents</source>
        <translation>Содержимое пакета DraVIN</translation>
    </message>
    <message>
        <location line="+47"/>
        <location line="+43"/>
        <source>Fields</source>
        <translation>Поля</translation>
    </message>
    <message>
        <location line="+86"/>
        <source>0x%1</source>
        <translation>0x%1</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Device address</source>
        <translation>Адрес устройства</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Base station address</source>
        <translation>Адрес базовой станции</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+20"/>
        <source>Message ID</source>
        <translation>ID сообщения</translation>
    </message>
    <message>
        <location line="-2"/>
        <source>Destination address</source>
        <translation>Адрес получателя</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Source address</source>
        <translation>Адрес отправителя</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>%1 &quot;%2&quot; is not an address from 0 to 0xFFFF; the message is not prepared</source>
        <translation>%1 «%2» — не адрес от 0 до 0xFFFF; сообщение не подготовлено</translation>
    </message>
    <message>
        <location line="+121"/>
        <source>Add to rack</source>
        <translation>Добавить на панель</translation>
    </message>
</context>
<context>
    <name>DravinHexDockWidget</name>
    <message>
        <location filename="../tables/dravinhexdock.cpp" line="+34"/>
        <source>Message</source>
        <translation>Сообщение</translation>
    </message>
</context>
<context>
    <name>DravinHistoryDockWidget</name>
    <message>
        <location filename="../tables/dravinhistorydock.cpp" line="+73"/>
        <location line="+296"/>
        <source>Off</source>
        <translation>Выкл</translation>
    </message>
    <message>
        <location line="-295"/>
        <source>Show</source>
        <translation>Вид</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Clear</source>
        <translation>Сброс</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Apply</source>
        <translation>ОК</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Autoscroll</source>
        <translation>Автопрокрутка</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Repaint visible</source>
        <translation>Перерисовывать видимое</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Actions</source>
        <translation>Действия</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Filters</source>
        <translation>Фильтры</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+155"/>
        <source>In: %1</source>
        <translation>Вх: %1</translation>
    </message>
    <message>
        <location line="-154"/>
        <location line="+153"/>
        <source>Out: %1</source>
        <translation>Исх: %1</translation>
    </message>
    <message>
        <location line="-152"/>
        <location line="+146"/>
        <source>Free: %1</source>
        <translation>Свободно: %1</translation>
    </message>
    <message>
        <location line="-108"/>
        <source>Depth:</source>
        <translation>Глубина:</translation>
    </message>
    <message>
        <location line="-55"/>
        <location line="+292"/>
        <source>On</source>
        <translation>Вкл</translation>
    </message>
</context>
<context>
    <name>DravinLog</name>
    <message>
        <location filename="../log/dravinlog_toolbar.cpp" line="+19"/>
        <source>Log control tool bar</source>
        <translation>Панель управления журналом</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Log </source>
        <translation>Журнал </translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Start/stop log registration.</source>
        <translation>Начать/остановить запись журнала.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Convert regular logs to structured.</source>
        <translation>Преобразовать обычные журналы в структурированные.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Enable/Disable structured log writing.</source>
        <translation>Включить/выключить запись структурированного журнала.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>SetFilenameRegularLog</source>
        <translation>Файл обычного журнала</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Select new file for regular logs.</source>
        <translation>Выбрать новый файл для обычных журналов.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>SaveAsRegularLog</source>
        <translation>Сохранить обычный журнал как</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Save current log copy as...</source>
        <translation>Сохранить копию текущего журнала как...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>RegulerLogCopyLink</source>
        <translation>Ссылка на обычный журнал</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Copy link to clipboard</source>
        <translation>Скопировать ссылку в буфер обмена</translation>
    </message>
    <message>
        <location line="+53"/>
        <source>Save log</source>
        <translation>Сохранить журнал</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>CSV(*.csv)</source>
        <translation>Файлы CSV(*.csv)</translation>
    </message>
    <message>
        <location filename="../log/dravinlog.cpp" line="+277"/>
        <source>%1; no free name is left from %2 to %3</source>
        <translation>%1; свободного имени от %2 до %3 не осталось</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>not a regular file</source>
        <translation>не обычный файл</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>it holds lines already</source>
        <translation>в нём уже есть строки</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>DravinLog: %1 is not a regular file; the regular log goes to %2</source>
        <translation>DravinLog: %1 — не обычный файл; основной журнал пишется в %2</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>DravinLog: %1 exists already; the regular log goes to %2</source>
        <translation>DravinLog: %1 уже существует; основной журнал пишется в %2</translation>
    </message>
    <message>
        <location line="+66"/>
        <source>DravinLog: the regular log %1 was removed or moved away; it is started anew</source>
        <translation>DravinLog: обычный журнал %1 удалён или перемещён; он начат заново</translation>
    </message>
</context>
<context>
    <name>DravinPacketRecord</name>
    <message>
        <location filename="../model/dravinpacketrecord.cpp" line="+92"/>
        <source>Packet: %1 %2 %3 %4
</source>
        <translation>Пакет: %1 %2 %3 %4
</translation>
    </message>
</context>
<context>
    <name>DravinQueDockWidget</name>
    <message>
        <location filename="../tables/dravinquedock.cpp" line="+44"/>
        <source>Send</source>
        <translation>Отправить</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Send command to server. Use selection + Enter for sequential send</source>
        <translation>Отправить команду на сервер. Для последовательной отправки выделите строки и нажмите Enter</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+88"/>
        <source>AutoSend</source>
        <translation>Автоотправка</translation>
    </message>
    <message>
        <location line="-87"/>
        <location line="+88"/>
        <source>Send all commands to server according to Time to Send.</source>
        <translation>Отправить все команды на сервер согласно времени отправки.</translation>
    </message>
    <message>
        <location line="-87"/>
        <source>Stop</source>
        <translation>Стоп</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Abort commands sending.</source>
        <translation>Прервать отправку команд.</translation>
    </message>
    <message>
        <location line="+106"/>
        <source>Queue is empty - nothing to send.</source>
        <translation>Очередь пуста — отправлять нечего.</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>You try to send DATAIN, not COMMAND. Nothing has done.</source>
        <translation>Вы пытаетесь отправить DATAIN, а не COMMAND. Ничего не сделано.</translation>
    </message>
    <message>
        <location line="+55"/>
        <source>Pause</source>
        <translation>Пауза</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Pause commands sending.</source>
        <translation>Приостановить отправку команд.</translation>
    </message>
</context>
<context>
    <name>DravinQueue</name>
    <message>
        <location filename="../tables/dravinqueue.cpp" line="+290"/>
        <source>DravinQueue: overdue entry dropped unsent, a later calendar entry is due: %1</source>
        <translation>DravinQueue: просроченная запись отброшена без отправки, подошло время более поздней записи по календарю: %1</translation>
    </message>
</context>
<context>
    <name>DravinTCPclient</name>
    <message>
        <location filename="../transport/DravinTcpClient.cpp" line="+110"/>
        <location line="+2"/>
        <source>TCP error: </source>
        <translation>Ошибка TCP: </translation>
    </message>
    <message>
        <location line="-2"/>
        <source>remote host is closed</source>
        <translation>удалённый узел закрыл соединение</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>host not found</source>
        <translation>узел не найден</translation>
    </message>
    <message>
        <location line="+170"/>
        <source>Connected to server %1 (%2:%3). Server time is %4.</source>
        <translation>Подключено к серверу %1 (%2:%3). Время сервера: %4.</translation>
    </message>
</context>
<context>
    <name>DravinTCPserver</name>
    <message>
        <location filename="../transport/DravinTcpServer.cpp" line="+72"/>
        <source>Unable to start the server: </source>
        <translation>Не удаётся запустить сервер: </translation>
    </message>
    <message>
        <location line="+90"/>
        <source>TCP server: could not write to a client: </source>
        <translation>TCP-сервер: не удалось передать данные клиенту: </translation>
    </message>
    <message>
        <location line="+59"/>
        <source>TCP server: client %1 does not read what it is sent (%2 bytes waiting); disconnecting it.</source>
        <translation>TCP-сервер: клиент %1 не читает то, что ему отправлено (ожидает байт: %2); соединение с ним разорвано.</translation>
    </message>
    <message>
        <location line="+61"/>
        <source>New TCP connection</source>
        <translation>Новое TCP-соединение</translation>
    </message>
    <message>
        <location line="+25"/>
        <source>TCP client disconnected</source>
        <translation>TCP-клиент отключился</translation>
    </message>
    <message>
        <location line="+105"/>
        <source>Unknown client! (ver: %2)</source>
        <translation>Неизвестный клиент! (версия: %2)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Dravin control app (ver: %2)</source>
        <translation>Программа управления Dravin (версия: %2)</translation>
    </message>
</context>
<context>
    <name>DravinTableModel</name>
    <message>
        <location filename="../tables/dravintablemodel.cpp" line="+13"/>
        <source>Dir</source>
        <translation>Напр.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Status</source>
        <translation>Статус</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Created</source>
        <translation>Создано</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Receiver</source>
        <translation>Получ.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Sender</source>
        <translation>Отпр.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Message</source>
        <translation>Сообщ.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Packet</source>
        <translation>Пакет</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>System</source>
        <translation>Система</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Module</source>
        <translation>Модуль</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Record Id</source>
        <translation>Номер записи</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Created By</source>
        <translation>Автор</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Data</source>
        <translation>Данные</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Time to send</source>
        <translation>Время отправки</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Notes</source>
        <translation>Примечания</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Abs time to send</source>
        <translation>Абс. время отправки</translation>
    </message>
    <message>
        <location line="+210"/>
        <source>New</source>
        <translation>Новое</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Ready</source>
        <translation>Готово</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Sending</source>
        <translation>Отправка</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Sent</source>
        <translation>Отправлено</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Error tx</source>
        <translation>Ошибка передачи</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Received</source>
        <translation>Принято</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Error rx</source>
        <translation>Ошибка приёма</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Error create</source>
        <translation>Ошибка создания</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>UNKNOWN</source>
        <translation>НЕИЗВЕСТНО</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>In</source>
        <translation>Вх</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Out</source>
        <translation>Исх</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>system</source>
        <translation>система</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>module name</source>
        <translation>имя модуля</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>data</source>
        <translation>данные</translation>
    </message>
    <message>
        <location filename="../tables/dravintablemodel_binary.cpp" line="+53"/>
        <source>The table holds %1 rows; a binary table block carries at most %2</source>
        <translation>В таблице %1 строк; двоичный блок таблицы вмещает не более %2</translation>
    </message>
    <message>
        <location line="+9"/>
        <location filename="../tables/dravintablemodel_textfile.cpp" line="+168"/>
        <source>Packet record at row %1 not found</source>
        <translation>Запись пакета в строке %1 не найдена</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Send time %1 of row %2 does not fit a binary table block</source>
        <translation>Время отправки %1 в строке %2 не помещается в двоичный блок таблицы</translation>
    </message>
    <message>
        <location line="+19"/>
        <location filename="../tables/dravintablemodel_textfile.cpp" line="-8"/>
        <source>Can&apos;t create file %1</source>
        <translation>Не удаётся создать файл %1</translation>
    </message>
    <message>
        <location line="+5"/>
        <location filename="../tables/dravintablemodel_textfile.cpp" line="+19"/>
        <location line="+6"/>
        <source>Can&apos;t write file %1: %2</source>
        <translation>Не удаётся записать файл %1: %2</translation>
    </message>
    <message>
        <location filename="../tables/dravintablemodel_hub.cpp" line="+197"/>
        <source>Schedule</source>
        <translation>Расписание</translation>
    </message>
    <message>
        <location filename="../tables/dravintablemodel_textfile.cpp" line="+13"/>
        <source>Can&apos;t open file %1</source>
        <translation>Не удаётся открыть файл %1</translation>
    </message>
    <message>
        <location line="+38"/>
        <source>Queue file %1: the table ends at the empty line %2; %3 lines after it were not read</source>
        <translation>Файл очереди %1: таблица кончается пустой строкой %2; %3 строк после неё не прочитано</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Queue file %1 holds more than %2 rows, more than a table file may hold; nothing was loaded</source>
        <translation>Файл очереди %1 содержит больше %2 строк, больше, чем может содержать файл таблицы; ничего не загружено</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Error reading queue file at &quot;%1&quot;, insertion aborted</source>
        <translation>Ошибка чтения файла очереди в строке «%1», вставка прервана</translation>
    </message>
    <message>
        <location line="-39"/>
        <source>Queue file %1: line %2 is longer than %3 characters, longer than any row of a table file; nothing was loaded</source>
        <translation>Файл очереди %1: строка %2 длиннее %3 символов, длиннее любой строки файла таблицы; ничего не загружено</translation>
    </message>
</context>
<context>
    <name>DravinTableRecord</name>
    <message>
        <location filename="../model/dravintablerecord_codec.cpp" line="+212"/>
        <source>field not found in packet description!</source>
        <translation>поле не найдено в описании пакета!</translation>
    </message>
    <message>
        <location line="+68"/>
        <source>Can&apos;t open file %1</source>
        <translation>Не удаётся открыть файл %1</translation>
    </message>
</context>
<context>
    <name>ForTimeTWidget</name>
    <message>
        <location filename="../tables/fortimetwidget.cpp" line="+13"/>
        <source>Set time when sending</source>
        <translation>Задавать время при отправке</translation>
    </message>
</context>
<context>
    <name>InstrumentRackDockWidget</name>
    <message>
        <location filename="../racks/instrumentrackdock.cpp" line="+67"/>
        <location line="+265"/>
        <source>Disable</source>
        <translation>Отключить</translation>
    </message>
    <message>
        <location line="-183"/>
        <source>Remove Custom Plot element</source>
        <translation>Удалить график</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>field %1 not found in %2</source>
        <translation>поле %1 не найдено в %2</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>%1: %2 - %3</source>
        <translation>%1: %2 - %3</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>Can&apos;t find message %1 for device %2. Maybe invalid satellite device map.</source>
        <translation>Не найдено сообщение %1 устройства %2. Возможно, неверна карта устройств спутника.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Can&apos;t find field %1 in message %2 for device %3. Maybe invalid satellite device map.</source>
        <translation>Не найдено поле %1 в сообщении %2 устройства %3. Возможно, неверна карта устройств спутника.</translation>
    </message>
    <message>
        <location line="+131"/>
        <source>Enable</source>
        <translation>Включить</translation>
    </message>
    <message>
        <location filename="../racks/instrumentrackdock_edit.cpp" line="+69"/>
        <source>Add new custom plot</source>
        <translation>Новый график</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Plot settings</source>
        <translation>Параметры графика</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Title</source>
        <translation>Заголовок</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Values plot</source>
        <translation>График значений</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Legend</source>
        <translation>Легенда</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Axis settings</source>
        <translation>Параметры осей</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>X axis name</source>
        <translation>Название оси X</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Time, ms</source>
        <translation>Время, мс</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Y axis name</source>
        <translation>Название оси Y</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Value</source>
        <translation>Значение</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Store points</source>
        <translation>Хранить точек</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Visible points</source>
        <translation>Видимых точек</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <location line="+56"/>
        <source> - To watch</source>
        <translation> - В наблюдение</translation>
    </message>
    <message>
        <location line="+101"/>
        <source>%1</source>
        <translation>%1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1
</source>
        <translation>%1
</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>New command button</source>
        <translation>Новая кнопка команды</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Command name:</source>
        <translation>Имя команды:</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Rack %1: no History dock, button %2 sends nothing</source>
        <translation>Панель %1: нет окна истории, кнопка %2 ничего не отправляет</translation>
    </message>
    <message>
        <location line="+66"/>
        <source>Remove button</source>
        <translation>Удалить кнопку</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Remove watch element</source>
        <translation>Удалить элемент наблюдения</translation>
    </message>
    <message>
        <location filename="../racks/instrumentrackdock_file.cpp" line="+103"/>
        <source>Save instrumental rack to file</source>
        <translation>Сохранить приборную панель в файл</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Tervane instrument rack (*.tir)</source>
        <translation>Приборная панель Tervane (*.tir)</translation>
    </message>
    <message>
        <location line="+17"/>
        <location line="+69"/>
        <source>Can&apos;t create file %1</source>
        <translation>Не удаётся создать файл %1</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Can&apos;t open file %1</source>
        <translation>Не удаётся открыть файл %1</translation>
    </message>
    <message>
        <location line="+38"/>
        <source>Rack file %1: the rack name is empty; the rack keeps the name %2</source>
        <translation>Файл стойки %1: имя стойки пусто; стойка сохраняет имя %2</translation>
    </message>
    <message>
        <location line="+45"/>
        <source>error parsing graph settings for pannel %1</source>
        <translation>ошибка разбора параметров графика панели %1</translation>
    </message>
    <message>
        <location line="+46"/>
        <source>Error reading queue file at &quot;%1&quot;, insertion skipped</source>
        <translation>Ошибка чтения файла очереди в строке «%1», вставка пропущена</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Unknown command %1 for device %2, skipped</source>
        <translation>Неизвестная команда %1 устройства %2 пропущена</translation>
    </message>
</context>
<context>
    <name>LayoutRestore</name>
    <message>
        <location filename="../app/layout/layoutrestore.cpp" line="+36"/>
        <source>it holds no dock arrangement</source>
        <translation>в нём нет расположения окон</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>its dock arrangement is damaged (%1)</source>
        <translation>расположение окон в нём повреждено (%1)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>its dock arrangement was refused</source>
        <translation>его расположение окон не принято</translation>
    </message>
</context>
<context>
    <name>LineEditDelegate</name>
    <message>
        <location filename="../tables/TableViewDelegate.cpp" line="+127"/>
        <source>User text notes for the packet</source>
        <translation>Примечания пользователя к пакету</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <location filename="../app/frame/messageoutput.cpp" line="+55"/>
        <source>WARNING: </source>
        <translation>ПРЕДУПРЕЖДЕНИЕ: </translation>
    </message>
    <message>
        <location line="+3"/>
        <source>ERROR: </source>
        <translation>ОШИБКА: </translation>
    </message>
    <message>
        <location line="+2"/>
        <source>DEBUG: </source>
        <translation>ОТЛАДКА: </translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="+61"/>
        <location line="+10"/>
        <source>VELMORA Telemetry Viewer</source>
        <translation>VELMORA Telemetry Viewer</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Views</source>
        <translation>Виды</translation>
    </message>
    <message>
        <location line="+8"/>
        <location line="+1"/>
        <source>&amp;File</source>
        <translation>&amp;Файл</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Open log...</source>
        <translation>Открыть журнал...</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Save log as...</source>
        <translation>Сохранить журнал как...</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Submit telemetry from log...</source>
        <translation>Отправить телеметрию из журнала...</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Save layout...</source>
        <translation>Сохранить расположение окон...</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Load layout...</source>
        <translation>Загрузить расположение окон...</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Switch layout direction</source>
        <translation>Сменить направление интерфейса</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Load profile...</source>
        <translation>Загрузить профиль...</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Save profile...</source>
        <translation>Сохранить профиль...</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Parameters...</source>
        <translation>Параметры...</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&amp;Quit</source>
        <translation>В&amp;ыход</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>View</source>
        <translation>Вид</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Animated docks</source>
        <translation>Анимация окон</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Allow nested docks</source>
        <translation>Разрешить вложенные окна</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Allow tabbed docks</source>
        <translation>Разрешить окна-вкладки</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Force tabbed docks</source>
        <translation>Только окна-вкладки</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Vertical tabs</source>
        <translation>Вертикальные вкладки</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>&amp;Window</source>
        <translation>&amp;Окно</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&amp;Help</source>
        <translation>&amp;Справка</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>About Qt...</source>
        <translation>О Qt...</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>About ...</source>
        <translation>О программе...</translation>
    </message>
    <message>
        <location line="+53"/>
        <source>New instrument panel...</source>
        <translation>Новая приборная панель...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Destroy dock widget</source>
        <translation>Удалить окно</translation>
    </message>
    <message>
        <location line="+60"/>
        <source>VELMORA Telemetry Viewer v%1</source>
        <translation>VELMORA Telemetry Viewer v%1</translation>
    </message>
    <message>
        <location line="+80"/>
        <source>
Do you want to save changes before exit?
</source>
        <translation>
Сохранить изменения перед выходом?
</translation>
    </message>
    <message>
        <location filename="../app/mainwindow_about.cpp" line="+16"/>
        <source>About</source>
        <translation>О программе</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>VELMORA Telemetry Viewer

</source>
        <translation>VELMORA Telemetry Viewer

</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Version: %1</source>
        <translation>Версия: %1</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Ok</source>
        <translation>ОК</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Qt information</source>
        <translation>Сведения о Qt</translation>
    </message>
    <message>
        <location filename="../app/mainwindow_layout.cpp" line="+35"/>
        <location line="+9"/>
        <location line="+14"/>
        <location filename="../app/mainwindow_logs.cpp" line="+46"/>
        <location line="+76"/>
        <source>Error</source>
        <translation>Ошибка</translation>
    </message>
    <message>
        <location line="-22"/>
        <location filename="../app/mainwindow_logs.cpp" line="-75"/>
        <source>Failed to open %1
%2</source>
        <translation>Не удалось открыть %1
%2</translation>
    </message>
    <message>
        <location line="+9"/>
        <location line="+14"/>
        <source>Error writing to %1
%2</source>
        <translation>Ошибка записи в %1
%2</translation>
    </message>
    <message>
        <location line="-12"/>
        <source>The window geometry takes %1 bytes; a layout file holds at most %2.</source>
        <translation>Геометрия окна занимает %1 байт; файл расположения вмещает не более %2.</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>No file name specified</source>
        <translation>Не указано имя файла</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>the file is empty</source>
        <translation>файл пуст</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>the file ends within its window geometry</source>
        <translation>файл обрывается внутри геометрии окна</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Layout file &quot;%1&quot; was not restored: %2. The Hex View and Output docks are hidden.</source>
        <translation>Файл расположения окон «%1» не восстановлен: %2. Окна Hex-просмотр и Вывод скрыты.</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Can&apos;t find default layout file %1
(%2)
If this is the first time you start application,
please create a new default layout file with 
&quot;File - Save layout&quot; menu.</source>
        <translation>Не найден файл расположения окон по умолчанию %1
(%2)
Если приложение запущено впервые,
создайте новый файл расположения по умолчанию через 
меню «Файл - Сохранить расположение окон».</translation>
    </message>
    <message>
        <location line="+35"/>
        <location line="+11"/>
        <source>Load layout</source>
        <translation>Загрузить расположение окон</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Layout file &quot;%1&quot; could not be read: %2</source>
        <translation>Не удалось прочитать файл расположения окон «%1»: %2</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Save layout</source>
        <translation>Сохранить расположение окон</translation>
    </message>
    <message>
        <location filename="../app/mainwindow_logs.cpp" line="-22"/>
        <source>SatNOGS CSV(*.satnogs.csv);;KISS(*.kss)</source>
        <translation>Журнал SatNOGS CSV(*.satnogs.csv);;Журнал KISS(*.kss)</translation>
    </message>
    <message>
        <location line="+29"/>
        <source>%1: %2 is no reception log (.kss or .satnogs.csv); nothing was read.</source>
        <translation>%1: %2 — не журнал приёма (.kss или .satnogs.csv); ничего не прочитано.</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Save log as</source>
        <translation>Сохранить журнал как</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Failed to open file to save log: %1</source>
        <translation>Не удалось открыть файл для сохранения журнала: %1</translation>
    </message>
    <message>
        <location line="+20"/>
        <location line="+7"/>
        <source>Failed to save log: %1 (%2)</source>
        <translation>Не удалось сохранить журнал: %1 (%2)</translation>
    </message>
    <message>
        <location line="+10"/>
        <location line="+15"/>
        <source>Open log</source>
        <translation>Открыть журнал</translation>
    </message>
    <message>
        <location line="-5"/>
        <source>You are trying to open log file from current session!</source>
        <translation>Вы пытаетесь открыть журнал текущего сеанса!</translation>
    </message>
    <message>
        <location line="+62"/>
        <location line="+20"/>
        <source>Submit telemetry from log</source>
        <translation>Отправить телеметрию из журнала</translation>
    </message>
    <message>
        <location line="-9"/>
        <location line="+36"/>
        <location filename="../app/startup.cpp" line="+201"/>
        <source>Warning</source>
        <translation>Предупреждение</translation>
    </message>
    <message>
        <location line="-35"/>
        <source>Submitting telemetry needs an AGWPE or KISS link; the program runs without one.</source>
        <translation>Для отправки телеметрии нужен канал AGWPE или KISS; программа работает без него.</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>%1 frame(s) without a valid time were not submitted.</source>
        <translation>Кадров без правильного времени не отправлено: %1.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Requests sent...</source>
        <translation>Запросы отправлены...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1 frame(s) forwarded. Check for success through web interface!</source>
        <translation>Переслано кадров: %1. Проверьте результат через веб-интерфейс!</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>No frame was forwarded: the log holds no frame of a listed satellite, or telemetry forwarding is not configured.</source>
        <translation>Ни один кадр не переслан: в журнале нет кадров перечисленных спутников, или пересылка телеметрии не настроена.</translation>
    </message>
    <message>
        <location filename="../app/mainwindow_profiles.cpp" line="+89"/>
        <source>Device model %1 does not name a device file; no profile saved</source>
        <translation>Модель устройства %1 не задаёт файла устройства; профиль не сохранён</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>%1 is left from an interrupted profile save and may hold a fuller map than %2; it is kept for you to compare and remove</source>
        <translation>%1 остался от прерванного сохранения профиля и может содержать более полную карту, чем %2; он оставлен, чтобы вы сравнили и удалили его сами</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Failed to create a scratch folder for the profile&apos;s map (%1); no profile saved</source>
        <translation>Не удалось создать временную папку для карты профиля (%1); профиль не сохранён</translation>
    </message>
    <message>
        <location line="+25"/>
        <source>Save device profile</source>
        <translation>Сохранить профиль устройств</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Load device profile</source>
        <translation>Загрузить профиль устройств</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Loading profile</source>
        <translation>Загрузка профиля</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Updating the tree: please confirm!</source>
        <translation>Дерево будет обновлено: подтвердите!</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Please restart Tervane Control Center Application to apply changes</source>
        <translation>Перезапустите приложение Tervane Control Center, чтобы применить изменения</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Loading profile failed!</source>
        <translation>Не удалось загрузить профиль!</translation>
    </message>
    <message>
        <location filename="../app/frame/tadocknames.h" line="+12"/>
        <source>Tree</source>
        <translation>Дерево</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Hex View</source>
        <translation>Hex-просмотр</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>History</source>
        <translation>История</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Fields</source>
        <translation>Поля</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Output</source>
        <translation>Вывод</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Queue</source>
        <translation>Очередь</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Command Schedule</source>
        <translation>Расписание команд</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Repeat command</source>
        <translation>Повтор команды</translation>
    </message>
    <message>
        <location filename="../app/mainwindow_queues.cpp" line="+187"/>
        <source>Hot keys</source>
        <translation>Горячие клавиши</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Application hot keys:
</source>
        <translation>Горячие клавиши приложения:
</translation>
    </message>
    <message>
        <location line="+0"/>
        <location line="+4"/>
        <location line="+3"/>
        <location line="+6"/>
        <location line="+4"/>
        <location line="+3"/>
        <source>
</source>
        <translation>
</translation>
    </message>
    <message>
        <location line="-19"/>
        <source>   Tree tool:
</source>
        <translation>   Дерево:
</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>       &quot;Right arrow&quot; - place command to queue
</source>
        <translation>       «Стрелка вправо» - поставить команду в очередь
</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+3"/>
        <source>       &quot;Enter&quot; - place command to queue
</source>
        <translation>       «Enter» - поставить команду в очередь
</translation>
    </message>
    <message>
        <location line="-2"/>
        <location line="+4"/>
        <source>       &quot;Ctrl+G&quot; - send command directly to server
</source>
        <translation>       «Ctrl+G» - отправить команду прямо на сервер
</translation>
    </message>
    <message>
        <location line="-3"/>
        <source>       &quot;Shift+Right arrow&quot; - place command to schedule
</source>
        <translation>       «Shift+Стрелка вправо» - поставить команду в расписание
</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>   Field editor tool:
</source>
        <translation>   Редактор полей:
</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>       &quot;Ctrl+W&quot; - update command in queue or schedule
</source>
        <translation>       «Ctrl+W» - обновить команду в очереди или расписании
</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>   Queue tool:
</source>
        <translation>   Очередь:
</translation>
    </message>
    <message>
        <location line="+0"/>
        <location line="+6"/>
        <source>       &quot;Del&quot; - delete selected commands
</source>
        <translation>       «Del» - удалить выделенные команды
</translation>
    </message>
    <message>
        <location line="-5"/>
        <source>       &quot;Enter&quot; - send the first command from selection
</source>
        <translation>       «Enter» - отправить первую выделенную команду
</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+5"/>
        <location line="+5"/>
        <source>       &quot;Ctrl+C&quot; - copy line to clipboard
</source>
        <translation>       «Ctrl+C» - скопировать строку в буфер обмена
</translation>
    </message>
    <message>
        <location line="-9"/>
        <source>       &quot;Ctrl+T&quot; - send command with no drop from table view
</source>
        <translation>       «Ctrl+T» - отправить команду, не удаляя её из таблицы
</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+4"/>
        <source>       &quot;Ctrl+Up&quot; - move row upper
</source>
        <translation>       «Ctrl+Вверх» - переместить строку выше
</translation>
    </message>
    <message>
        <location line="-3"/>
        <location line="+4"/>
        <source>       &quot;Ctrl+Down&quot; - move row lower
</source>
        <translation>       «Ctrl+Вниз» - переместить строку ниже
</translation>
    </message>
    <message>
        <location line="-3"/>
        <source>   Schedule tool:
</source>
        <translation>   Расписание:
</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>   History tool:
</source>
        <translation>   История:
</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>       &quot;Space&quot; - Enable/Disable history filling&quot;
</source>
        <translation>       «Пробел» - включить/выключить заполнение истории
</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>   Repeat command tool:
</source>
        <translation>   Повтор команды:
</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>       &quot;`&quot; - send the last command
</source>
        <translation>       «`» - отправить последнюю команду
</translation>
    </message>
    <message>
        <location filename="../app/mainwindow_racks.cpp" line="+75"/>
        <source>rack</source>
        <translation>панель</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Rack file &quot;%1&quot; holds the rack name &quot;%2&quot;, which another panel has already: the rack is shown as &quot;%3&quot;</source>
        <translation>Файл стойки «%1» содержит имя стойки «%2», которое уже есть у другой панели: стойка показана как «%3»</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>A panel needs a name: no panel was made</source>
        <translation>Панели нужно имя: панель не создана</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>A panel named &quot;%1&quot; exists already: no panel was made</source>
        <translation>Панель с именем «%1» уже есть: панель не создана</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Failed to restore dock widget</source>
        <translation>Не удалось восстановить окно</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>Unsaved changes in plots</source>
        <translation>Несохранённые изменения в графиках</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>
Do you want to save changes?
</source>
        <translation>
Сохранить изменения?
</translation>
    </message>
    <message>
        <location filename="../app/startup.cpp" line="-62"/>
        <source>Messages</source>
        <translation>Сообщения</translation>
    </message>
    <message>
        <location filename="../app/mainwindow_routing.cpp" line="+112"/>
        <source>No message server is connected; the command &quot;%1&quot; is not sent</source>
        <translation>Сервер сообщений не подключён; команда «%1» не отправлена</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>The command &quot;%1&quot; was sent to the message server %2:%3</source>
        <translation>Команда «%1» отправлена на сервер сообщений %2:%3</translation>
    </message>
    <message>
        <location filename="../app/mainwindow_logs.cpp" line="-60"/>
        <source>Open log: %1 frame(s) with %2 message(s) read from %3.</source>
        <translation>Открытие журнала: из %3 прочитано кадров: %1, сообщений: %2.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Open log: %1 holds no valid frame; nothing was read.</source>
        <translation>Открытие журнала: в %1 нет ни одного годного кадра; ничего не прочитано.</translation>
    </message>
    <message>
        <location filename="../app/startup.cpp" line="+4"/>
        <source>The error log %1 cannot be opened (%2): the program runs without one.</source>
        <translation>Журнал ошибок %1 не открывается (%2): программа работает без него.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Qt&apos;s own Russian texts were not found (%1): file dialogs and the buttons of message boxes stay in English. The system package qttranslations5-l10n installs them.</source>
        <translation>Русские тексты самой Qt не найдены (%1): диалоги файлов и кнопки окон сообщений останутся на английском. Их устанавливает системный пакет qttranslations5-l10n.</translation>
    </message>
</context>
<context>
    <name>MainWindowRack</name>
    <message>
        <location filename="../racks/mainwindowrack.cpp" line="+111"/>
        <source>Instruments</source>
        <translation>Приборы</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Custom plot...</source>
        <translation>Новый график...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Export</source>
        <translation>Экспорт</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Autoscale</source>
        <translation>Автомасштаб</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Watch</source>
        <translation>Наблюдение</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+4"/>
        <source>Plots</source>
        <translation>Графики</translation>
    </message>
    <message>
        <location line="-3"/>
        <source>Actions</source>
        <translation>Действия</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Add</source>
        <translation>Добавить</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Panel</source>
        <translation>Панель</translation>
    </message>
</context>
<context>
    <name>PacketEditLayout</name>
    <message>
        <location filename="../tables/packeteditlayout.cpp" line="+278"/>
        <source>File...</source>
        <translation>Файл...</translation>
    </message>
    <message>
        <location line="+40"/>
        <source>  %1
  (Offset: %2, Len: %3, Type: %4)</source>
        <translation>  %1
  (Смещение: %2, Длина: %3, Тип: %4)</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>field not found in packet description!</source>
        <translation>поле не найдено в описании пакета!</translation>
    </message>
    <message>
        <location line="+71"/>
        <source>field %1 has incompatible value (%2) for type %3</source>
        <translation>поле %1 содержит значение (%2), несовместимое с типом %3</translation>
    </message>
    <message>
        <location line="+53"/>
        <source>Add to plot</source>
        <translation>Добавить на график</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>File to send</source>
        <translation>Файл для отправки</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Binary or text (*.bin *.txt);;All files (*.*)</source>
        <translation>Двоичные или текстовые (*.bin *.txt);;Все файлы (*.*)</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Can&apos;t open file %1</source>
        <translation>Не удаётся открыть файл %1</translation>
    </message>
</context>
<context>
    <name>QIODevice</name>
    <message>
        <location filename="../model/filewrite.cpp" line="+49"/>
        <source>Unknown error</source>
        <translation>Неизвестная ошибка</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <location filename="../model/tarserial.cpp" line="+112"/>
        <source>absolute path</source>
        <translation>абсолютный путь</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>path leaves the target directory</source>
        <translation>путь выходит за пределы целевого каталога</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>not a regular file</source>
        <translation>не обычный файл</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>not part of a device profile</source>
        <translation>не входит в профиль устройств</translation>
    </message>
    <message>
        <location line="+45"/>
        <source>Failed to create device profile %1 (%2)</source>
        <translation>Не удалось создать профиль устройств %1 (%2)</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Resource file name %1 is too long for a device profile (%2 bytes, at most %3)</source>
        <translation>Имя файла ресурсов %1 слишком длинное для профиля устройств (%2 байт, допустимо не более %3)</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Failed to open resource file %1 (%2)</source>
        <translation>Не удалось открыть файл ресурсов %1 (%2)</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Resource file %1 is too large for a device profile</source>
        <translation>Файл ресурсов %1 слишком велик для профиля устройств</translation>
    </message>
    <message>
        <location line="+28"/>
        <location line="+23"/>
        <source>Failed to write profile %1 (%2)</source>
        <translation>Не удалось записать профиль %1 (%2)</translation>
    </message>
    <message>
        <location line="-12"/>
        <source>Failed to read resource file %1 (%2)</source>
        <translation>Не удалось прочитать файл ресурсов %1 (%2)</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>the file ended early</source>
        <translation>файл кончился раньше времени</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Device profile saved successfully to %1</source>
        <translation>Профиль устройств успешно сохранён в %1</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Failed to open device profile %1 (%2)</source>
        <translation>Не удалось открыть профиль устройств %1 (%2)</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Failed to unpack device profile %1 (%2)</source>
        <translation>Не удалось распаковать профиль устройств %1 (%2)</translation>
    </message>
    <message>
        <location line="+91"/>
        <location line="+25"/>
        <source>Device profile %1 ends inside member %2</source>
        <translation>Профиль устройств %1 обрывается внутри элемента %2</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Device profile %1 ends inside a header</source>
        <translation>Профиль устройств %1 обрывается внутри заголовка</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Device profile %1 holds a damaged header at byte %2</source>
        <translation>В профиле устройств %1 повреждён заголовок в байте %2</translation>
    </message>
    <message>
        <location line="-108"/>
        <source>Device profile %1 holds a damaged extended header at byte %2 (%3)</source>
        <translation>Профиль устройств %1 содержит повреждённый расширенный заголовок в байте %2 (%3)</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%1 bytes, more than a header may hold</source>
        <translation>%1 байт, больше, чем может содержать заголовок</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Device profile %1 ends inside an extended header</source>
        <translation>Профиль устройств %1 обрывается внутри расширенного заголовка</translation>
    </message>
    <message>
        <location line="+147"/>
        <source>its full name is in a preceding header</source>
        <translation>его полное имя задано в предыдущем заголовке</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Skipped member %1 of device profile %2 (%3)</source>
        <translation>Пропущен элемент %1 профиля устройств %2 (%3)</translation>
    </message>
    <message>
        <location line="-120"/>
        <source>Failed to create resource file %1 (%2)</source>
        <translation>Не удалось создать файл ресурсов %1 (%2)</translation>
    </message>
    <message>
        <location filename="../model/filereplace.cpp" line="+65"/>
        <location filename="../model/tarserial.cpp" line="-2"/>
        <source>Failed to write resource file %1 (%2)</source>
        <translation>Не удалось записать файл ресурсов %1 (%2)</translation>
    </message>
    <message>
        <location filename="../model/tarserial.cpp" line="+142"/>
        <source>Device profile %1 ends after an extended header</source>
        <translation>Профиль устройств %1 обрывается после расширенного заголовка</translation>
    </message>
    <message>
        <location line="-205"/>
        <source>Device profile %1 holds no %2</source>
        <translation>В профиле устройств %1 нет %2</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Device profile loaded successfully (%1 files total)</source>
        <translation>Профиль устройств успешно загружен (всего файлов: %1)</translation>
    </message>
    <message>
        <location filename="../log/logworker.cpp" line="+9"/>
        <source>Dravin Messages log file creation failed: %1</source>
        <translation>Не удалось создать файл журнала сообщений Dravin: %1</translation>
    </message>
    <message>
        <location filename="../racks/instrumentrackdock_file.cpp" line="-288"/>
        <source>Rack file: unknown element %1 in %2 skipped</source>
        <translation>Файл панели: неизвестный элемент %1 в %2 пропущен</translation>
    </message>
    <message>
        <location filename="../model/filewrite.cpp" line="+3"/>
        <source>short write: the disk may be full</source>
        <translation>неполная запись: возможно, диск заполнен</translation>
    </message>
    <message>
        <location filename="../model/regularfile.cpp" line="+32"/>
        <source>larger than %1 bytes</source>
        <translation>больше %1 байт</translation>
    </message>
    <message>
        <location filename="../model/tarpax.cpp" line="+36"/>
        <source>record at byte %1 has no length</source>
        <translation>у записи в байте %1 нет длины</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>record at byte %1 does not fit its length</source>
        <translation>запись в байте %1 не соответствует своей длине</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>record at byte %1 does not end in a line feed</source>
        <translation>запись в байте %1 не заканчивается переводом строки</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>record at byte %1 has no key</source>
        <translation>у записи в байте %1 нет ключа</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>path at byte %1 holds a zero byte</source>
        <translation>путь в байте %1 содержит нулевой байт</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>size at byte %1 is not a number of bytes</source>
        <translation>размер в байте %1 не является числом байт</translation>
    </message>
    <message>
        <location filename="../model/filereplace.cpp" line="+865"/>
        <location line="+80"/>
        <source>The device profile load could not be taken back whole; the rest is done at the next start</source>
        <translation>Загрузку профиля устройств не удалось отменить целиком; остальное будет сделано при следующем запуске</translation>
    </message>
    <message>
        <location line="-879"/>
        <source>a folder or other non-file stands in its place</source>
        <translation>на его месте находится папка или другой объект, не являющийся файлом</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>%1 is not a folder</source>
        <translation>%1 не является папкой</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%1 is a link to nothing</source>
        <translation>%1 является ссылкой в никуда</translation>
    </message>
    <message>
        <location line="+580"/>
        <source>Failed to move %1 to %2 (%3)</source>
        <translation>Не удалось переместить %1 в %2 (%3)</translation>
    </message>
    <message>
        <location line="+130"/>
        <source>Profile load interrupted, but its journal %1 is refused (%2); nothing was changed and the journal is left in place: check the files it names, then remove it</source>
        <translation>Загрузка профиля была прервана, но её журнал %1 отвергнут (%2); ничего не изменено, журнал оставлен на месте: проверьте названные в нём файлы, затем удалите его</translation>
    </message>
    <message>
        <location line="-531"/>
        <source>its lock %1 cannot be made</source>
        <translation>её блокировку %1 создать нельзя</translation>
    </message>
    <message>
        <location line="-28"/>
        <location line="+360"/>
        <source>the folder %1 cannot be opened (%2)</source>
        <translation>папку %1 не удаётся открыть (%2)</translation>
    </message>
    <message>
        <location line="-349"/>
        <source>another profile load is under way: the lock %1 cannot be read; if no profile load runs in this folder, remove that file</source>
        <translation>уже идёт другая загрузка профиля: блокировку %1 прочитать нельзя; если в этой папке никакая загрузка профиля не идёт, удалите этот файл</translation>
    </message>
    <message>
        <location line="+34"/>
        <source>another profile load is under way: process %1 on host %2 holds the lock %3; if no profile load runs there, remove that file</source>
        <translation>уже идёт другая загрузка профиля: процесс %1 на узле %2 держит блокировку %3; если там никакая загрузка профиля не идёт, удалите этот файл</translation>
    </message>
    <message>
        <location line="+70"/>
        <location line="+154"/>
        <source>the name %1 holds a control character</source>
        <translation>имя %1 содержит управляющий символ</translation>
    </message>
    <message>
        <location line="-149"/>
        <source>%1 is not a name of this system</source>
        <translation>%1 не является допустимым именем в этой системе</translation>
    </message>
    <message>
        <location line="+71"/>
        <source>%1 bytes</source>
        <translation>%1 байт</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>an object names a key twice</source>
        <translation>объект содержит один и тот же ключ дважды</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>it is not a JSON object</source>
        <translation>это не объект JSON</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>a journal of a form this version does not read</source>
        <translation>журнал в формате, который эта версия не читает</translation>
    </message>
    <message>
        <source>a journal of an earlier form, which this version does not read</source>
        <translation>журнал в прежнем формате, который эта версия не читает</translation>
    </message>
    <message>
        <source>it is a link</source>
        <translation>это ссылка</translation>
    </message>
    <message>
        <source>another profile load is under way: its lock %1 names no process yet; if no profile load runs in this folder, remove that file</source>
        <translation>уже идёт другая загрузка профиля: её блокировка %1 ещё не называет процесс; если в этой папке никакая загрузка профиля не идёт, удалите этот файл</translation>
    </message>
    <message>
        <source>another profile load is under way: the lock %1 is taken by another process as this one takes it over</source>
        <translation>уже идёт другая загрузка профиля: блокировку %1 занял другой процесс, пока эта её перенимала</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>unknown phase %1</source>
        <translation>неизвестная фаза %1</translation>
    </message>
    <message>
        <location line="+77"/>
        <source>%1 is not a file the load may write</source>
        <translation>%1 не является файлом, который загрузка может записать</translation>
    </message>
    <message>
        <location line="+99"/>
        <source>%1 is not a scratch folder of a load</source>
        <translation>%1 не является рабочей папкой загрузки</translation>
    </message>
    <message>
        <location line="-97"/>
        <source>it names %1 twice</source>
        <translation>%1 в нём названо дважды</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>%1 is not a folder the load makes</source>
        <translation>%1 не является папкой, которую создаёт загрузка</translation>
    </message>
    <message>
        <location line="+535"/>
        <source>A profile load left behind is not looked at now (%1)</source>
        <translation>Оставшаяся загрузка профиля сейчас не рассматривается (%1)</translation>
    </message>
    <message>
        <location line="-260"/>
        <source>Profile load interrupted: it could not be %1; the journal %2 is kept for the next start</source>
        <translation>Загрузка профиля прервана: её не удалось %1; журнал %2 сохранён до следующего запуска</translation>
    </message>
    <message>
        <location line="-360"/>
        <source>a malformed entry in %1</source>
        <translation>повреждённая запись в %1</translation>
    </message>
    <message>
        <location line="+42"/>
        <source>%1 is not a token of a load</source>
        <translation>%1 не является меткой загрузки</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>%1 is not a file name</source>
        <translation>%1 не является именем файла</translation>
    </message>
    <message>
        <location line="+85"/>
        <source>%1 is no longer the folder the load worked in</source>
        <translation>%1 уже не та папка, в которой работала загрузка</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>%1 is not a file of the load</source>
        <translation>%1 не является файлом загрузки</translation>
    </message>
    <message>
        <location line="+49"/>
        <location line="+40"/>
        <source>Failed to remove %1 (%2)</source>
        <translation>Не удалось удалить %1 (%2)</translation>
    </message>
    <message>
        <location line="+106"/>
        <source>finished</source>
        <translation>завершить</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>rolled back</source>
        <translation>отменить</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Profile load interrupted: finished; the files of the loaded profile are in place</source>
        <translation>Загрузка профиля прервана: завершена; файлы загруженного профиля на месте</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Profile load interrupted: rolled back to the previous files</source>
        <translation>Загрузка профиля прервана: отменена, возвращены прежние файлы</translation>
    </message>
    <message>
        <location line="+58"/>
        <source>Failed to create folder %1 (%2)</source>
        <translation>Не удалось создать папку %1 (%2)</translation>
    </message>
    <message>
        <location line="+119"/>
        <source>an earlier load cut short could not be finished or taken back; its journal %1 is kept until that succeeds</source>
        <translation>прерванную ранее загрузку не удалось ни завершить, ни откатить; её журнал %1 сохраняется, пока это не удастся</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>%1 cannot be made (%2)</source>
        <translation>%1 не удаётся создать (%2)</translation>
    </message>
    <message>
        <location filename="../app/layout/dockstatecheck.cpp" line="+37"/>
        <source>the state ends within its header</source>
        <translation>данные обрываются в заголовке</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>the state is not one of this program&apos;s layouts</source>
        <translation>это не раскладка этой программы</translation>
    </message>
    <message>
        <location line="+25"/>
        <source>unknown block %1</source>
        <translation>неизвестный блок %1</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>the state ends within a block</source>
        <translation>данные обрываются внутри блока</translation>
    </message>
    <message>
        <location line="+36"/>
        <source>a floating dock of %1 x %2 at %3, %4</source>
        <translation>плавающее окно %1 x %2 в точке %3, %4</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>a floating tool bar of %1 x %2 at %3, %4</source>
        <translation>плавающая панель инструментов %1 x %2 в точке %3, %4</translation>
    </message>
    <message>
        <location line="+70"/>
        <source>a dock block names area %1</source>
        <translation>блок окон указывает область %1</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>dock areas nest more than %1 deep</source>
        <translation>области окон вложены глубже %1 уровней</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>unknown dock area marker %1</source>
        <translation>неизвестный маркер области окон %1</translation>
    </message>
    <message>
        <location line="+30"/>
        <source>unknown dock item marker %1</source>
        <translation>неизвестный маркер элемента окон %1</translation>
    </message>
</context>
<context>
    <name>ScrollMessageDlg</name>
    <message>
        <location filename="../app/frame/scrollmessagedlg.cpp" line="+89"/>
        <source>Clear</source>
        <translation>Сброс</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Errors and warnings only</source>
        <translation>Ошибки и предупреждения</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Errors only</source>
        <translation>Ошибки</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Debug</source>
        <translation>Отладка</translation>
    </message>
    <message>
        <location line="+355"/>
        <source> &lt; %1 Message(s) &gt;</source>
        <translation> &lt; сообщений: %1 &gt;</translation>
    </message>
</context>
<context>
    <name>TADock</name>
    <message>
        <location filename="../app/frame/tadock.cpp" line="+67"/>
        <source>Size Hint:</source>
        <translation>Рекомендуемый размер:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Min Size Hint:</source>
        <translation>Мин. рекомендуемый размер:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Max Size:</source>
        <translation>Макс. размер:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Dockwgt Max Size:</source>
        <translation>Макс. размер окна:</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Ok</source>
        <translation>ОК</translation>
    </message>
</context>
<context>
    <name>TADockWidget</name>
    <message>
        <location filename="../app/frame/TADockWidget.cpp" line="+43"/>
        <location line="+278"/>
        <source>Close</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <location line="-278"/>
        <source>Add new dock...</source>
        <translation>Добавить новое окно...</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Change Size Hints</source>
        <translation>Изменить рекомендуемые размеры</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Closable</source>
        <translation>Можно закрыть</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Movable</source>
        <translation>Можно перемещать</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Floatable</source>
        <translation>Можно открепить</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Floating</source>
        <translation>Откреплено</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Vertical title bar</source>
        <translation>Вертикальный заголовок</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Allow on Left</source>
        <translation>Разрешить слева</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Allow on Right</source>
        <translation>Разрешить справа</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Allow on Top</source>
        <translation>Разрешить сверху</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Allow on Bottom</source>
        <translation>Разрешить снизу</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Place on Left</source>
        <translation>Поместить слева</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Place on Right</source>
        <translation>Поместить справа</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Place on Top</source>
        <translation>Поместить сверху</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Place on Bottom</source>
        <translation>Поместить снизу</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Tab into</source>
        <translation>Вкладкой в</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Split horizontally into</source>
        <translation>Разделить по горизонтали с</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Split vertically into</source>
        <translation>Разделить по вертикали с</translation>
    </message>
</context>
<context>
    <name>ToolBar</name>
    <message>
        <location filename="../app/frame/toolbar.cpp" line="+21"/>
        <source>Order Items in Tool Bar</source>
        <translation>Упорядочить элементы панели инструментов</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Randomize Items in Tool Bar</source>
        <translation>Перемешать элементы панели инструментов</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Add Spin Box</source>
        <translation>Добавить поле счётчика</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remove Spin Box</source>
        <translation>Удалить поле счётчика</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Movable</source>
        <translation>Можно перемещать</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Allow on Left</source>
        <translation>Разрешить слева</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Allow on Right</source>
        <translation>Разрешить справа</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Allow on Top</source>
        <translation>Разрешить сверху</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Allow on Bottom</source>
        <translation>Разрешить снизу</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Place on Left</source>
        <translation>Поместить слева</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Place on Right</source>
        <translation>Поместить справа</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Place on Top</source>
        <translation>Поместить сверху</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Place on Bottom</source>
        <translation>Поместить снизу</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Insert break</source>
        <translation>Вставить разрыв</translation>
    </message>
</context>
<context>
    <name>TreeModel</name>
    <message>
        <location filename="../model/treemodel.cpp" line="+14"/>
        <source>Packets</source>
        <translation>Пакеты</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Description</source>
        <translation>Описание</translation>
    </message>
    <message>
        <location filename="../model/treemodel_mapfile.cpp" line="+134"/>
        <source> (Base address %1)</source>
        <translation> (базовый адрес %1)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1</source>
        <translation>%1</translation>
    </message>
    <message>
        <location line="+29"/>
        <source>%1 %2 (%3)</source>
        <translation>%1 %2 (%3)</translation>
    </message>
    <message>
        <location line="+82"/>
        <source>%1-%2 %3</source>
        <translation>%1-%2 %3</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>~%1-%2 %3</source>
        <translation>~%1-%2 %3</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1-%2</source>
        <translation>%1-%2</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>~%1-%2</source>
        <translation>~%1-%2</translation>
    </message>
</context>
<context>
    <name>TrvCustomPlot</name>
    <message>
        <location filename="../racks/trvcustomplot.cpp" line="+184"/>
        <source>Legend</source>
        <translation>Легенда</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Hide</source>
        <translation>Скрыть</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Show</source>
        <translation>Показать</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Move to top left</source>
        <translation>Переместить вверх влево</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Move to top center</source>
        <translation>Переместить вверх по центру</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Move to top right</source>
        <translation>Переместить вверх вправо</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Move to bottom right</source>
        <translation>Переместить вниз вправо</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Move to bottom left</source>
        <translation>Переместить вниз влево</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Save plot...</source>
        <translation>Сохранить график...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Save plot data...</source>
        <translation>Сохранить данные графика...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Refresh plot</source>
        <translation>Обновить график</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Clear data</source>
        <translation>Очистить данные</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Change data depth</source>
        <translation>Изменить глубину данных</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Remove selected graph</source>
        <translation>Удалить выбранную кривую</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Remove all graphs</source>
        <translation>Удалить все кривые</translation>
    </message>
    <message>
        <location line="+37"/>
        <source>New plot title:</source>
        <translation>Новый заголовок графика:</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Plot title</source>
        <translation>Заголовок графика</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>New axis label:</source>
        <translation>Новая подпись оси:</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Axis label</source>
        <translation>Подпись оси</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>New graph name:</source>
        <translation>Новое имя кривой:</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Graph name</source>
        <translation>Имя кривой</translation>
    </message>
    <message>
        <location line="+64"/>
        <source>%1: %2 = %3, %4 = %5</source>
        <translation>%1: %2 = %3, %4 = %5</translation>
    </message>
    <message>
        <location line="+37"/>
        <source>New graph %1</source>
        <translation>Новая кривая %1</translation>
    </message>
    <message>
        <location line="+65"/>
        <source>Graph data length</source>
        <translation>Длина данных кривой</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Maximum data size (0 for unlimited):</source>
        <translation>Наибольшее число точек (0 — без ограничения):</translation>
    </message>
    <message>
        <location filename="../racks/trvcustomplot_export.cpp" line="+34"/>
        <location line="+82"/>
        <source>Choose a filename to save plot</source>
        <translation>Выберите имя файла для сохранения графика</translation>
    </message>
    <message>
        <location line="-81"/>
        <source>PNG(*.png);;JPG(*.jpg);;PDF(*.pdf);;BMP(*.bmp);;All Files(*)</source>
        <translation>PNG(*.png);;JPG(*.jpg);;PDF(*.pdf);;BMP(*.bmp);;Все файлы(*)</translation>
    </message>
    <message>
        <location line="+81"/>
        <source>CSV(*.csv)</source>
        <translation>Файлы CSV(*.csv)</translation>
    </message>
    <message>
        <location line="+10"/>
        <location line="+22"/>
        <source>Plot data file creation failed: %1</source>
        <translation>Не удалось создать файл данных графика: %1</translation>
    </message>
    <message>
        <location line="-17"/>
        <source>Plot %1 data from rack %2 </source>
        <translation>Данные графика %1 с панели %2 </translation>
    </message>
    <message>
        <location line="+3"/>
        <source>%1;%2</source>
        <translation>%1;%2</translation>
    </message>
</context>
<context>
    <name>TrvFieldView</name>
    <message>
        <location filename="../racks/trvfieldview.cpp" line="+41"/>
        <source>Invalid parent packet for current record</source>
        <translation>Неверный родительский пакет у текущей записи</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Invalid tree item for current record</source>
        <translation>Неверный элемент дерева у текущей записи</translation>
    </message>
    <message>
        <location line="+38"/>
        <source>Set</source>
        <translation>Установлен</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Unset</source>
        <translation>Сброшен</translation>
    </message>
</context>
<context>
    <name>UDP_PacketSender</name>
    <message>
        <location filename="../transport/udp_packetsender.cpp" line="+81"/>
        <source>IPv4 failed. Ready to multicast datagrams to group %1 on port %2</source>
        <translation>Ошибка IPv4. Готов к многоадресной отправке датаграмм группе %1 на порт %2</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>UDP link: cannot listen on port %1 (%2): nothing sent to port %1 arrives. Until it can, the link listens on port %3 instead and sends from it.</source>
        <translation>UDP-соединение: не удаётся слушать порт %1 (%2): ничего из отправленного на порт %1 не будет принято. Пока это невозможно, соединение слушает вместо него порт %3 и отправляет с него.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>UDP link: cannot listen on port %1 (%2), and no other port to send from could be bound: the link neither receives nor sends.</source>
        <translation>UDP-соединение: не удаётся слушать порт %1 (%2), и не удалось занять другой порт для отправки: соединение не принимает и не отправляет.</translation>
    </message>
    <message>
        <location line="+34"/>
        <source>UDP link: the system granted a receive buffer of %1 bytes only (%2 asked for), so datagrams that come faster than they are read are lost sooner. The system setting net.core.rmem_max limits it; e.g. sysctl -w net.core.rmem_max=%2 raises it.</source>
        <translation>UDP-соединение: система выделила приёмный буфер лишь в %1 байт (запрошено %2), поэтому датаграммы, приходящие быстрее, чем читаются, теряются раньше. Его ограничивает системный параметр net.core.rmem_max; например, sysctl -w net.core.rmem_max=%2 его увеличивает.</translation>
    </message>
    <message>
        <location line="+42"/>
        <source>Socket error %1</source>
        <translation>Ошибка сокета %1</translation>
    </message>
    <message>
        <location line="+75"/>
        <source>Received IPv4 datagram: &quot;%1&quot;</source>
        <translation>Получена датаграмма IPv4: «%1»</translation>
    </message>
</context>
<context>
    <name>i_DravinTableWidget</name>
    <message>
        <location filename="../tables/i_dravintable.cpp" line="+394"/>
        <source>Add to rack</source>
        <translation>Добавить на панель</translation>
    </message>
</context>
<context>
    <name>i_EditableTable</name>
    <message>
        <location filename="../tables/i_editableTable.cpp" line="+50"/>
        <source>Delete (Del)</source>
        <translation>Удалить (Del)</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Delete selected commands from queue</source>
        <translation>Удалить выделенные команды из очереди</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Save...</source>
        <translation>Сохранить...</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Use selection to save a set of commands</source>
        <translation>Выделите строки, чтобы сохранить набор команд</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Open</source>
        <translation>Открыть</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Append queue from file to current</source>
        <translation>Добавить очередь из файла к текущей</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Up (Ctrl+Up)</source>
        <translation>Вверх (Ctrl+Up)</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Move selected command up in queue</source>
        <translation>Переместить выделенную команду в очереди вверх</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Down (Ctrl+Down)</source>
        <translation>Вниз (Ctrl+Down)</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Move selected command down in queue</source>
        <translation>Переместить выделенную команду в очереди вниз</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Validate</source>
        <translation>Проверить</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Recalc and validate time stamps</source>
        <translation>Пересчитать и проверить метки времени</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Shift in sec</source>
        <translation>Сдвиг в секундах</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Set time</source>
        <translation>Задать время</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Calendar time</source>
        <translation>Календарное время</translation>
    </message>
    <message>
        <location line="+131"/>
        <source>It&apos;s not allowed to set time for ACK messages!</source>
        <translation>Задавать время для сообщений ACK нельзя!</translation>
    </message>
    <message>
        <location line="+138"/>
        <source>
Total binary length is %1 bytes</source>
        <translation>
Общая двоичная длина: %1 байт</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>List is empty</source>
        <translation>Список пуст</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Validation failed! Found ACK without anterior COMMAND</source>
        <translation>Проверка не пройдена! Найден ACK без предшествующей COMMAND</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Validation failed! Check for time consistency.</source>
        <translation>Проверка не пройдена! Проверьте согласованность времени.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Validation failed! The binary table block cannot be built.</source>
        <translation>Проверка не пройдена! Двоичный блок таблицы не удаётся построить.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Validation success.</source>
        <translation>Проверка пройдена.</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>From file...</source>
        <translation>Из файла...</translation>
    </message>
    <message>
        <location line="+55"/>
        <source>Queue is empty - nothing to save</source>
        <translation>Очередь пуста — сохранять нечего</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Save table to file</source>
        <translation>Сохранить таблицу в файл</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Dravin Queue (*%1)</source>
        <translation>Очередь Dravin (*%1)</translation>
    </message>
</context>
</TS>
