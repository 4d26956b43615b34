"""The version-1 catalog of a new database, as data.

generate.py turns this description into the SQL scripts beside it. Keys that the catalog upgrade relies on are
fixed here explicitly (id=...); every other key is handed out in declaration order, skipping the fixed ones.
"""


class Col:
    """One column of a table, and the FLD row that describes it."""

    def __init__(self, field, type_, name, length=None, nn=False, def0=False, sid=None, acc=False, notbl=False,
                 nocrd=False, bool3=False, virt=False, ref=None, rule='NoAction', id=None, dep_id=None,
                 dep_name=None, ro=False, mand=False, width=None):
        self.field = field
        self.type = type_
        self.name = name
        self.length = length if length is not None else (50 if type_ == 'Str' else 1)
        self.nn = nn or type_ == 'PK'
        self.def0 = def0
        self.sid = sid
        self.acc = acc
        self.notbl = notbl
        self.nocrd = nocrd
        self.bool3 = bool3
        self.virt = virt
        self.ref = ref            # parent table of a foreign key
        self.rule = rule          # delete rule of that foreign key
        self.id = id              # fixed FLD_ID
        self.dep_id = dep_id      # fixed DEP_ID of the link
        self.dep_name = dep_name
        self.ro = ro              # read-only control on cards
        self.mand = mand          # mandatory control on cards
        self.width = width        # view column width


def pk(table):
    return Col(table + '_ID', 'PK', 'Код')


def s(field, name, length, **kw):
    return Col(field, 'Str', name, length, **kw)


def b(field, name, **kw):
    kw.setdefault('def0', True)
    kw.setdefault('nn', True)
    return Col(field, 'Bool', name, **kw)


def i(field, name, **kw):
    return Col(field, 'Integ', name, **kw)


def fk(field, name, ref, rule='NoAction', **kw):
    return Col(field, 'FK', name, ref=ref, rule=rule, **kw)


class Table:
    def __init__(self, table, id, name, name2, cols, meta=True, ref=False, sys=True, tree=False, hastree=False,
                 nomenu=True, hastmpl=True, tmpl='%s', tmpl_fields=None):
        self.table = table
        self.id = id
        self.name = name
        self.name2 = name2
        self.cols = cols
        self.meta = meta
        self.ref = ref
        self.sys = sys
        self.tree = tree
        self.hastree = hastree
        self.nomenu = nomenu
        self.hastmpl = hastmpl
        self.tmpl = tmpl
        # Each entry is a path: foreign-key columns to follow, then the shown column.
        self.tmpl_fields = tmpl_fields or []

    def col(self, field):
        for c in self.cols:
            if c.field == field:
                return c
        raise KeyError(self.table + '.' + field)


def code_table(table, id, name, name2, extra=()):
    return Table(table, id, name, name2,
                 [pk(table), s(table + '_SID', 'Идентификатор', 50, nn=True, mand=True),
                  s(table + '_NAME', 'Название', 100)] + list(extra),
                 ref=True, tmpl_fields=[(table + '_NAME',)])


# ---------------------------------------------------------------------------------------------------------------
# System tables at version 1, by object key.

TABLES = [
    code_table('ACC', 1, 'Уровень доступа', 'Уровни доступа'),
    Table('CRD', 2, 'Карточка', 'Карточки', [
        pk('CRD'),
        fk('OBJ_ID', 'Объект', 'OBJ', 'Cascade'),
        s('CRD_NAME', 'Название', 100),
        s('CRD_SID', 'Идентификатор', 50),
        b('CRD_DEF', 'По умолчанию'),
        b('CRD_DEV', 'Для разработчика'),
        i('CRD_WIDTH', 'Ширина'),
        i('CRD_CTRLHEIGHT', 'Высота полей'),
        i('CRD_DETHEIGHT', 'Высота деталей'),
        b('CRD_SYS', 'Системная'),
    ], tmpl_fields=[('CRD_NAME',)]),
    Table('CRDUSR', 3, 'Карточка пользователя', 'Карточки пользователей', [
        pk('CRDUSR'),
        fk('CRD_ID', 'Карточка', 'CRD', 'Cascade', nn=True, mand=True),
        fk('USR_ID', 'Пользователь', 'USR', 'Cascade', nn=True, mand=True),
    ], tmpl_fields=[('CRD_ID', 'CRD_NAME')]),
    Table('CTRL', 4, 'Элемент карточки', 'Элементы карточки', [
        pk('CTRL'),
        fk('CRD_ID', 'Карточка', 'CRD', 'Cascade', nn=True, mand=True),
        fk('FLD_ID', 'Поле', 'FLD', 'Cascade'),
        fk('CTRLTYPE_ID', 'Тип элемента', 'CTRLTYPE', nn=True, mand=True),
        i('CTRL_LFT', 'Левый код', nn=True, notbl=True),
        i('CTRL_RGT', 'Правый код', nn=True, notbl=True),
        i('CTRL_CLEFT', 'Поле: слева'),
        i('CTRL_CTOP', 'Поле: сверху'),
        i('CTRL_CWIDTH', 'Поле: ширина'),
        i('CTRL_CHEIGHT', 'Поле: высота'),
        i('CTRL_LLEFT', 'Надпись: слева'),
        i('CTRL_LTOP', 'Надпись: сверху'),
        i('CTRL_LWIDTH', 'Надпись: ширина'),
        i('CTRL_LHEIGHT', 'Надпись: высота'),
        s('CTRL_NAME', 'Название', 100, id=29),
        s('CTRL_SID', 'Идентификатор', 50),
        b('CTRL_ROADD', 'Только чтение при добавлении'),
        b('CTRL_ROEDT', 'Только чтение при изменении'),
        b('CTRL_MAND', 'Обязательное'),
    ], tmpl_fields=[('CTRL_NAME',)]),
    code_table('CTRLTYPE', 5, 'Тип элемента карточки', 'Типы элементов карточки'),
    Table('CURR', 6, 'Валюта', 'Валюты', [
        pk('CURR'),
        s('CURR_NAME', 'Название', 50, nn=True, mand=True),
        b('CURR_BASE', 'Базовая'),
    ], meta=False, ref=True, nomenu=False, tmpl_fields=[('CURR_NAME',)]),
    Table('CURRATE', 7, 'Курс валюты', 'Курсы валют', [
        pk('CURRATE'),
        fk('CURR_ID', 'Валюта', 'CURR', 'Cascade', nn=True, mand=True),
        Col('CURRATE_DATE', 'Date', 'Дата', nn=True, mand=True),
        Col('CURRATE_VALUE', 'Num184', 'Курс', nn=True, mand=True),
    ], meta=False, nomenu=False, tmpl='%s: %s', tmpl_fields=[('CURR_ID', 'CURR_NAME'), ('CURRATE_DATE',)]),
    code_table('DATEGRP', 8, 'Группировка даты', 'Группировки дат',
               [s('DATEGRP_SHORT', 'Краткое название', 20)]),
    Table('DEP', 9, 'Связь', 'Связи', [
        pk('DEP'),
        fk('OBJ_ID', 'Родительский объект', 'OBJ', 'Cascade', nn=True, mand=True, dep_name='Дочерние связи'),
        fk('FLD_ID', 'Поле связи', 'FLD', 'Cascade', nn=True, ro=True, dep_name='Родительские связи'),
        fk('FKRULE_ID', 'Правило удаления', 'FKRULE', nn=True, mand=True),
        s('DEP_NAME', 'Название', 100),
        b('DEP_SYS', 'Системная'),
        s('DEP_SID', 'Идентификатор', 50),
        b('DEP_DELTR', 'Триггер удаления'),
        fk('OBJ_ID_V', 'Дочерний объект', 'OBJ', virt=True),
        s('FLD_FIELD_V', 'Имя поля связи', 31, virt=True),
        s('FLD_NAME_V', 'Название поля связи', 100, virt=True),
        Col('FLD_NOTNULL_V', 'Bool', 'Обязательное поле связи', virt=True),
    ], tmpl='%s - %s (%s)',
        tmpl_fields=[('OBJ_ID', 'OBJ_NAME'), ('FLD_ID', 'OBJ_ID', 'OBJ_NAME'), ('FLD_ID', 'FLD_NAME')]),
    Table('DETBK', 10, 'Набор деталей', 'Наборы деталей', [
        pk('DETBK'),
        fk('OBJ_ID', 'Объект', 'OBJ', 'Cascade', nn=True, mand=True),
        s('DETBK_NAME', 'Название', 100),
        s('DETBK_SID', 'Идентификатор', 50),
        b('DETBK_SYS', 'Системный'),
        b('DETBK_DEF', 'По умолчанию'),
        b('DETBK_DEV', 'Для разработчика'),
        i('DETBK_POS', 'Порядок'),
    ], tmpl_fields=[('DETBK_NAME',)]),
    Table('DETBKDEP', 11, 'Деталь набора', 'Детали набора', [
        pk('DETBKDEP'),
        fk('DETBK_ID', 'Набор деталей', 'DETBK', 'Cascade', nn=True, mand=True),
        fk('DEP_ID', 'Связь', 'DEP', 'Cascade', nn=True, mand=True),
        i('DETBKDEP_POS', 'Порядок'),
    ], tmpl_fields=[('DETBK_ID', 'DETBK_NAME')]),
    Table('DETBKUSR', 12, 'Набор деталей пользователя', 'Наборы деталей пользователей', [
        pk('DETBKUSR'),
        fk('DETBK_ID', 'Набор деталей', 'DETBK', 'Cascade', nn=True, mand=True),
        fk('USR_ID', 'Пользователь', 'USR', 'Cascade', nn=True, mand=True),
    ], tmpl_fields=[('DETBK_ID', 'DETBK_NAME')]),
    code_table('FKRULE', 17, 'Правило удаления', 'Правила удаления',
               [s('FKRULE_SQL', 'Текст SQL', 50)]),
    Table('FLD', 18, 'Поле', 'Поля', [
        pk('FLD'),
        fk('OBJ_ID', 'Объект', 'OBJ', 'Cascade', nn=True, ro=True, dep_name='Поля'),
        s('FLD_NAME', 'Название', 100, mand=True),
        s('FLD_FIELD', 'Имя поля', 31, ro=True),
        fk('FLDTYPE_ID', 'Тип поля', 'FLDTYPE', nn=True, mand=True),
        i('FLD_LEN', 'Длина'),
        fk('OBJ_ID_V', 'Ссылается на объект', 'OBJ', virt=True),
        fk('FKRULE_ID_V', 'Правило удаления', 'FKRULE', virt=True),
        s('FLD_FRML_V', 'Формула', 4000, virt=True),
        b('FLD_NOTNULL', 'Обязательное'),
        b('FLD_DEF0', 'По умолчанию 0'),
        b('FLD_BOOL3', 'Три состояния'),
        b('FLD_ACC', 'Владелец записи'),
        b('FLD_NOTBL', 'Не показывать в таблицах'),
        b('FLD_NOCRD', 'Не показывать на карточках'),
        i('FLD_TRIDST', 'Приемник', def0=True, nn=True, ro=True),
        i('FLD_TRISRC', 'Источник', def0=True, nn=True, ro=True),
        b('FLD_HASFRML', 'Есть формула', ro=True),
        b('FLD_VIRT', 'Виртуальное'),
        b('FLD_SYS', 'Системное'),
        s('FLD_SID', 'Идентификатор', 50),
    ], tmpl_fields=[('FLD_NAME',)]),
    code_table('FLDTYPE', 19, 'Тип поля', 'Типы полей', [
        i('FLDTYPE_COLWIDTH', 'Ширина столбца'),
        i('FLDTYPE_LEN', 'Длина по умолчанию'),
        b('FLDTYPE_FRML', 'Для констант формул', id=211),
    ]),
    Table('FLTR', 20, 'Фильтр', 'Фильтры', [
        pk('FLTR'),
        fk('OBJ_ID', 'Объект', 'OBJ', 'Cascade', dep_id=4, dep_name='Фильтры'),
        fk('DEP_ID', 'Связь', 'DEP', 'Cascade'),
        s('FLTR_NAME', 'Название', 100, mand=True),
        s('FLTR_SID', 'Идентификатор', 50),
        b('FLTR_DEV', 'Для разработчика'),
        b('FLTR_MAND', 'Обязательный'),
    ], tmpl_fields=[('FLTR_NAME',)]),
    Table('FLTRIT', 21, 'Условие фильтра', 'Условия фильтра', [
        pk('FLTRIT'),
        fk('FLTR_ID', 'Фильтр', 'FLTR', 'Cascade', nn=True, mand=True),
        i('FLTRIT_LFT', 'Левый код', nn=True, notbl=True),
        i('FLTRIT_RGT', 'Правый код', nn=True, notbl=True),
        fk('FLTRITTP_ID', 'Тип узла', 'FLTRITTP', nn=True, mand=True, id=137),
        b('FLTRIT_NOT', 'Не'),
        fk('FLD_ID', 'Поле', 'FLD'),
        fk('DEP_ID', 'Связь', 'DEP'),
        b('FLTRIT_HASPATH', 'Поле по пути'),
        s('FLTRIT_VALUE', 'Значение', 250),
        s('FLTRIT_SID', 'Идентификатор', 50),
    ], tmpl_fields=[('FLTRIT_VALUE',)]),
    Table('FLTRITPT', 22, 'Шаг пути условия', 'Путь условия фильтра', [
        pk('FLTRITPT'),
        fk('FLTRIT_ID', 'Условие фильтра', 'FLTRIT', 'Cascade', nn=True, mand=True),
        fk('FLD_ID', 'Поле', 'FLD', nn=True, mand=True),
    ], tmpl_fields=[('FLD_ID', 'FLD_NAME')]),
    code_table('FLTRITTP', 23, 'Тип узла фильтра', 'Типы узлов фильтра'),
    code_table('FRMLFUNC', 24, 'Функция формулы', 'Функции формул'),
    Table('FRMLIT', 25, 'Элемент формулы', 'Элементы формулы', [
        pk('FRMLIT'),
        fk('FLD_ID', 'Поле', 'FLD', 'Cascade', nn=True, mand=True),
        i('FRMLIT_LFT', 'Левый код', nn=True, notbl=True),
        i('FRMLIT_RGT', 'Правый код', nn=True, notbl=True),
        fk('FRMLFUNC_ID', 'Функция формулы', 'FRMLFUNC', id=150),
        fk('FLD_ID_VALUE', 'Поле-операнд', 'FLD'),
        fk('FLDTYPE_ID', 'Тип', 'FLDTYPE', id=149),
        s('FRMLIT_VALUE', 'Значение', 250, id=155),
        b('FRMLIT_HASPATH', 'Поле по пути'),
    ], tmpl_fields=[('FRMLIT_VALUE',)]),
    Table('FRMLITPT', 26, 'Шаг пути формулы', 'Путь поля формулы', [
        pk('FRMLITPT'),
        fk('FRMLIT_ID', 'Элемент формулы', 'FRMLIT', 'Cascade', nn=True, mand=True),
        fk('FLD_ID', 'Поле', 'FLD', nn=True, mand=True),
    ], tmpl_fields=[('FLD_ID', 'FLD_NAME')]),
    Table('INFO', 27, 'Параметр базы', 'Параметры базы', [
        pk('INFO'),
        s('INFO_SID', 'Идентификатор', 50, nn=True, mand=True),
        s('INFO_NAME', 'Название', 100),
        s('INFO_VALUE', 'Значение', 250),
    ], tmpl_fields=[('INFO_NAME',)]),
    Table('OBJ', 28, 'Объект', 'Объекты', [
        pk('OBJ'),
        s('OBJ_NAME', 'Название', 100, mand=True),
        s('OBJ_NAME2', 'Название во множественном числе', 100, mand=True),
        s('OBJ_TABLE', 'Таблица', 31, nn=True, ro=True),
        s('OBJ_TMPL', 'Шаблон значения', 250),
        b('OBJ_HASTMPL', 'Есть шаблон значения'),
        b('OBJ_REF', 'Справочник'),
        b('OBJ_HASTREE', 'С иерархией'),
        b('OBJ_TREE', 'Иерархия'),
        b('OBJ_NOMENU', 'Не показывать в меню'),
        b('OBJ_META', 'Метаданные'),
        b('OBJ_SYS', 'Системный'),
    ], tmpl_fields=[('OBJ_NAME',)]),
    Table('OBJVALPT', 29, 'Шаг пути шаблона', 'Путь поля шаблона', [
        pk('OBJVALPT'),
        fk('OBJVALUE_ID', 'Поле шаблона', 'OBJVALUE', 'Cascade', nn=True, mand=True),
        fk('FLD_ID', 'Поле', 'FLD', 'Cascade', nn=True, mand=True),
    ], tmpl_fields=[('FLD_ID', 'FLD_NAME')]),
    Table('OBJVALUE', 30, 'Поле шаблона значения', 'Поля шаблона значения', [
        pk('OBJVALUE'),
        fk('OBJ_ID', 'Объект', 'OBJ', 'Cascade', nn=True, mand=True),
        fk('FLD_ID', 'Поле', 'FLD', 'Cascade', nn=True, mand=True),
        b('OBJVALUE_HASPATH', 'Поле по пути'),
    ], tmpl_fields=[('FLD_ID', 'FLD_NAME')]),
    Table('ST', 33, 'Сводная таблица', 'Сводные таблицы', [
        pk('ST'),
        fk('OBJ_ID', 'Объект', 'OBJ', 'Cascade', nn=True, mand=True),
        fk('DATFLD_ID', 'Поле данных', 'FLD', 'Cascade'),
        fk('ROWFLD_ID', 'Поле строк', 'FLD', 'Cascade'),
        fk('COLFLD_ID', 'Поле столбцов', 'FLD', 'Cascade'),
        fk('ROWGRP_ID', 'Группировка строк', 'DATEGRP'),
        fk('COLGRP_ID', 'Группировка столбцов', 'DATEGRP'),
    ], tmpl_fields=[('OBJ_ID', 'OBJ_NAME')]),
    Table('STCOLPT', 34, 'Шаг пути поля столбцов', 'Путь поля столбцов', [
        pk('STCOLPT'),
        fk('ST_ID', 'Сводная таблица', 'ST', 'Cascade', nn=True, mand=True),
        fk('FLD_ID', 'Поле', 'FLD', 'Cascade', nn=True, mand=True),
    ], tmpl_fields=[('FLD_ID', 'FLD_NAME')]),
    Table('STDATPT', 35, 'Шаг пути поля данных', 'Путь поля данных', [
        pk('STDATPT'),
        fk('ST_ID', 'Сводная таблица', 'ST', 'Cascade', nn=True, mand=True),
        fk('FLD_ID', 'Поле', 'FLD', 'Cascade', nn=True, mand=True),
    ], tmpl_fields=[('FLD_ID', 'FLD_NAME')]),
    Table('STROWPT', 36, 'Шаг пути поля строк', 'Путь поля строк', [
        pk('STROWPT'),
        fk('ST_ID', 'Сводная таблица', 'ST', 'Cascade', nn=True, mand=True),
        fk('FLD_ID', 'Поле', 'FLD', 'Cascade', nn=True, mand=True),
    ], tmpl_fields=[('FLD_ID', 'FLD_NAME')]),
    Table('TBL', 37, 'Таблица', 'Таблицы', [
        pk('TBL'),
        fk('OBJ_ID', 'Объект', 'OBJ', 'Cascade'),
        fk('DEP_ID', 'Связь', 'DEP', 'Cascade'),
        s('TBL_SID', 'Идентификатор', 50),
        b('TBL_DEF', 'По умолчанию'),
        b('TBL_DEV', 'Для разработчика'),
        b('TBL_SYS', 'Системная'),
    ], tmpl_fields=[('TBL_ID',)]),
    Table('TBLIT', 38, 'Столбец таблицы', 'Столбцы таблицы', [
        pk('TBLIT'),
        fk('TBL_ID', 'Таблица', 'TBL', 'Cascade', nn=True, mand=True),
        fk('FLD_ID', 'Поле', 'FLD', 'Cascade'),
        i('TBLIT_LFT', 'Левый код', nn=True, notbl=True),
        i('TBLIT_RGT', 'Правый код', nn=True, notbl=True),
        i('TBLIT_WIDTH', 'Ширина'),
        i('TBLIT_POS', 'Позиция'),
        i('TBLIT_SORT', 'Порядок сортировки'),
        b('TBLIT_DESC', 'По убыванию'),
        s('TBLIT_NAME', 'Заголовок', 100),
    ], tmpl_fields=[('FLD_ID', 'FLD_NAME')]),
    Table('TBLITUSR', 39, 'Столбец пользователя', 'Столбцы пользователей', [
        pk('TBLITUSR'),
        fk('TBLIT_ID', 'Столбец таблицы', 'TBLIT', 'Cascade', nn=True, mand=True),
        fk('USR_ID', 'Пользователь', 'USR', 'Cascade', nn=True, mand=True),
        i('TBLITUSR_WIDTH', 'Ширина'),
        i('TBLITUSR_POS', 'Позиция'),
    ], tmpl_fields=[('USR_ID', 'USR_NAME')]),
    Table('TBLUSR', 40, 'Таблица пользователя', 'Таблицы пользователей', [
        pk('TBLUSR'),
        fk('TBL_ID', 'Таблица', 'TBL', 'Cascade', nn=True, mand=True),
        fk('USR_ID', 'Пользователь', 'USR', 'Cascade', nn=True, mand=True),
    ], tmpl_fields=[('USR_ID', 'USR_NAME')]),
    Table('TRI', 41, 'Триггер', 'Триггеры', [
        pk('TRI'),
        fk('TRITYPE_ID', 'Тип триггера', 'TRITYPE', nn=True, mand=True),
        fk('DEP_ID', 'Связь', 'DEP', nn=True, mand=True),
        fk('DFLD_ID', 'Приемник', 'FLD', nn=True, mand=True, dep_name='Триггеры приемника'),
        fk('SFLD_ID', 'Источник', 'FLD', dep_name='Триггеры источника'),
        b('TRI_SYS', 'Системный'),
    ], tmpl='%s: %s', tmpl_fields=[('TRITYPE_ID', 'TRITYPE_NAME'), ('DFLD_ID', 'FLD_NAME')]),
    code_table('TRITYPE', 42, 'Тип триггера', 'Типы триггеров'),
    Table('UGA', 43, 'Доступ группы', 'Доступ групп', [
        pk('UGA'),
        fk('UOA_ID', 'Права на объект', 'UOA', 'Cascade', nn=True, mand=True),
        fk('USRGRP_ID', 'Группа', 'USRGRP', 'Cascade', nn=True, mand=True),
        fk('ACC_ID', 'Доступ', 'ACC'),
    ], tmpl_fields=[('USRGRP_ID', 'USRGRP_NAME')]),
    Table('UOA', 44, 'Права на объект', 'Права на объекты', [
        pk('UOA'),
        fk('USR_ID', 'Пользователь', 'USR', 'Cascade', nn=True, mand=True),
        fk('OBJ_ID', 'Объект', 'OBJ', 'Cascade', nn=True, mand=True),
        fk('NOOWNACC_ID', 'Доступ к записям без владельца', 'ACC'),
        fk('OWNACC_ID', 'Доступ к записям с владельцем', 'ACC'),
        b('UOA_ADD', 'Добавление'),
        b('UOA_TREE', 'Иерархия'),
        b('UOA_MENU', 'В меню'),
    ], tmpl_fields=[('OBJ_ID', 'OBJ_NAME')]),
    Table('USR', 45, 'Пользователь', 'Пользователи', [
        pk('USR'),
        s('USR_NAME', 'Имя', 100, mand=True),
        s('USR_LOGIN', 'Логин', 50, mand=True),
        s('USR_PAS', 'Пароль', 50),
        fk('USRGRP_ID', 'Группа', 'USRGRP'),
        b('USR_ACC', 'Права доступа'),
        b('USR_CONF', 'Конфигуратор'),
        b('USR_ST', 'Сводные таблицы'),
    ], hastree=True, tmpl_fields=[('USR_NAME',)]),
    Table('USRGRP', 46, 'Группа пользователей', 'Группы пользователей', [
        pk('USRGRP'),
        i('USRGRP_LFT', 'Левый код', sid='Lft', notbl=True, nocrd=True),
        i('USRGRP_RGT', 'Правый код', sid='Rgt', notbl=True, nocrd=True),
        s('USRGRP_NAME', 'Название', 50, sid='Name', mand=True),
    ], tree=True, hastmpl=False, tmpl_fields=[('USRGRP_NAME',)]),
    Table('UUA', 47, 'Доступ пользователя', 'Доступ пользователей', [
        pk('UUA'),
        fk('UOA_ID', 'Права на объект', 'UOA', 'Cascade', nn=True, mand=True),
        fk('USR_ID', 'Пользователь', 'USR', 'Cascade', nn=True, mand=True),
        fk('ACC_ID', 'Доступ', 'ACC'),
    ], tmpl_fields=[('USR_ID', 'USR_NAME')]),
]

# ---------------------------------------------------------------------------------------------------------------
# The sample application: a small trading company. Products are grouped in a hierarchy; orders belong to clients,
# have lines and payments. Order totals, payments, debts and the number of orders of a client are summary fields
# kept by summary triggers, so that they follow every change of their sources; the amount of a line is a formula
# over two fields of the same row.


def num(field, name, type_='Num182', **kw):
    return Col(field, type_, name, **kw)


SAMPLE = [
    Table('GOODGRP', 13, 'Группа товаров', 'Группы товаров', [
        pk('GOODGRP'),
        i('GOODGRP_LFT', 'Левый код', sid='Lft', notbl=True, nocrd=True),
        i('GOODGRP_RGT', 'Правый код', sid='Rgt', notbl=True, nocrd=True),
        s('GOODGRP_NAME', 'Название', 50, sid='Name', mand=True),
    ], meta=False, tree=True, hastmpl=False, tmpl_fields=[('GOODGRP_NAME',)]),
    Table('CLIENT', 14, 'Клиент', 'Клиенты', [
        pk('CLIENT'),
        s('CLIENT_NAME', 'Название', 100, nn=True, mand=True, width=200),
        s('CLIENT_PHONE', 'Телефон', 50),
        s('CLIENT_EMAIL', 'Email', 100),
        s('CLIENT_ADDR', 'Адрес', 250, width=200),
        i('CLIENT_ORDCNT', 'Количество заказов', def0=True, ro=True),
    ], meta=False, ref=True, nomenu=False, tmpl_fields=[('CLIENT_NAME',)]),
    Table('GOODS', 15, 'Товар', 'Товары', [
        pk('GOODS'),
        s('GOODS_NAME', 'Название', 100, nn=True, mand=True, width=200),
        s('GOODS_ART', 'Артикул', 20),
        fk('GOODGRP_ID', 'Группа', 'GOODGRP'),
        s('GOODS_UNIT', 'Единица измерения', 10),
        num('GOODS_PRICE', 'Цена'),
    ], meta=False, ref=True, hastree=True, nomenu=False, tmpl_fields=[('GOODS_NAME',)]),
    Table('ORD', 16, 'Заказ', 'Заказы', [
        pk('ORD'),
        s('ORD_NUM', 'Номер', 20, nn=True, mand=True),
        Col('ORD_DATE', 'Date', 'Дата', nn=True, mand=True),
        fk('CLIENT_ID', 'Клиент', 'CLIENT', nn=True, mand=True),
        num('ORD_SUM', 'Сумма', def0=True, ro=True),
        num('ORD_PAID', 'Оплачено', def0=True, ro=True),
        num('ORD_DEBT', 'Долг', def0=True, ro=True),
        s('ORD_NOTE', 'Примечание', 250, width=200),
    ], meta=False, nomenu=False, tmpl='№ %s от %s', tmpl_fields=[('ORD_NUM',), ('ORD_DATE',)]),
    Table('ORDLINE', 31, 'Строка заказа', 'Строки заказов', [
        pk('ORDLINE'),
        fk('ORD_ID', 'Заказ', 'ORD', 'Cascade', nn=True, mand=True),
        fk('GOODS_ID', 'Товар', 'GOODS', nn=True, mand=True),
        num('ORDLINE_QTY', 'Количество', 'Num183', nn=True, mand=True),
        num('ORDLINE_PRICE', 'Цена', nn=True, mand=True),
        num('ORDLINE_SUM', 'Сумма', ro=True),
    ], meta=False, tmpl_fields=[('GOODS_ID', 'GOODS_NAME')]),
    Table('PAYMENT', 32, 'Платеж', 'Платежи', [
        pk('PAYMENT'),
        fk('ORD_ID', 'Заказ', 'ORD', 'Cascade', nn=True, mand=True),
        Col('PAYMENT_DATE', 'Date', 'Дата', nn=True, mand=True),
        num('PAYMENT_SUM', 'Сумма', nn=True, mand=True),
    ], meta=False, nomenu=False, tmpl='%s: %s', tmpl_fields=[('PAYMENT_DATE',), ('PAYMENT_SUM',)]),
]

ALL_TABLES = sorted(TABLES + SAMPLE, key=lambda t: t.id)
BY_NAME = {t.table: t for t in ALL_TABLES}

# ---------------------------------------------------------------------------------------------------------------
# Code tables (key, SID, name, extra columns). Keys that other code relies on are the row order given here.

CODE_ROWS = {
    'FLDTYPE': [  # SID, name, column width, default length, usable for formula constants
        ('PK', 'Ключ', 50, 1, 0),
        ('Str', 'Строка', 150, 50, 1),
        ('FK', 'Ссылка', 150, 1, 0),
        ('Integ', 'Целое', 70, 1, 1),
        ('Bool', 'Логическое', 50, 1, 1),
        ('Num182', 'Число (2 знака)', 90, 1, 1),
        ('Num183', 'Число (3 знака)', 90, 1, 1),
        ('Num184', 'Число (4 знака)', 90, 1, 1),
        ('Date', 'Дата', 80, 1, 1),
        ('DateTime', 'Дата и время', 120, 1, 1),
    ],
    'FKRULE': [
        ('NoAction', 'Запретить удаление', 'NO ACTION'),
        ('Cascade', 'Удалять дочерние записи', 'CASCADE'),
        ('SetNull', 'Очищать ссылку', 'SET NULL'),
    ],
    'FRMLFUNC': [
        ('Add', 'Сложить'), ('Ded', 'Вычесть'), ('Mul', 'Умножить'), ('Div', 'Разделить'),
        ('Rate', 'Курс валюты'), ('CurD', 'Текущая дата'), ('CurDT', 'Текущие дата и время'),
        ('CurU', 'Текущий пользователь'), ('ParId', 'Значение родителя'),
    ],
    'FLTRITTP': [
        ('And', 'И'), ('Or', 'Или'), ('Equal', 'Равно'), ('Greater', 'Больше'),
        ('GreaterEqual', 'Больше или равно'), ('Less', 'Меньше'), ('LessEqual', 'Меньше или равно'),
        ('Empty', 'Пустое'), ('Containing', 'Содержит'), ('Between', 'Между'), ('In', 'В списке'),
        ('Exist', 'Существует'),
    ],
    'CTRLTYPE': [  # key 9 becomes ObjEditBtn when the catalog reaches version 7
        ('Root', 'Корень'), ('PageCon', 'Набор вкладок'), ('Tab', 'Вкладка'), ('StrEdit', 'Строка'),
        ('Label', 'Надпись'), ('Button', 'Кнопка'), ('CheckBox', 'Флажок'), ('Integ', 'Целое число'),
        ('ObjEdit', 'Ссылка'), ('Num182', 'Число (2 знака)'), ('Num183', 'Число (3 знака)'),
        ('Num184', 'Число (4 знака)'), ('Date', 'Дата'), ('DateTime', 'Дата и время'),
    ],
    'ACC': [
        ('NoAccess', 'Нет доступа'), ('AsGroup', 'Как у группы'), ('ReadTbl', 'Чтение таблицы'),
        ('ReadCrd', 'Чтение карточки'), ('Edit', 'Изменение'), ('Full', 'Полный'), ('Detail', 'Детальный'),
    ],
    'DATEGRP': [
        ('Day', 'День', 'дн.'), ('Week', 'Неделя', 'нед.'), ('Decade', 'Декада', 'дек.'),
        ('Month', 'Месяц', 'мес.'), ('Quarter', 'Квартал', 'кв.'), ('Halfyear', 'Полугодие', 'полуг.'),
        ('Year', 'Год', 'г.'),
    ],
    'TRITYPE': [
        ('AddSum', 'Прибавить сумму'), ('DedSum', 'Вычесть сумму'),
        ('AddCnt', 'Прибавить количество'), ('DedCnt', 'Вычесть количество'),
    ],
}
CODE_EXTRA = {
    'FLDTYPE': ['FLDTYPE_COLWIDTH', 'FLDTYPE_LEN', 'FLDTYPE_FRML'],
    'FKRULE': ['FKRULE_SQL'],
    'DATEGRP': ['DATEGRP_SHORT'],
}

# Control type of a field, by field type (keys of CTRLTYPE above).
CTRL_FOR_TYPE = {'PK': 8, 'Str': 4, 'FK': 9, 'Integ': 8, 'Bool': 7, 'Num182': 10, 'Num183': 11, 'Num184': 12,
                 'Date': 13, 'DateTime': 14}
CTRL_LABEL, CTRL_CHECKBOX, CTRL_ROOT, CTRL_STREDIT = 5, 7, 1, 4

# ---------------------------------------------------------------------------------------------------------------
# Cards. Each card lists its controls from top to bottom: a column name, or a dict for a control without field.
# Unlisted objects get one default card with every field that may appear on cards.

CARDS = [
    # object, id, name, SID, default, developer, controls (None = the default set)
    dict(obj='FLD', id=14, name='Поле', sid=None, default=True, dev=False, ctrls=[
        'OBJ_ID', 'FLD_NAME', 'FLD_FIELD', 'FLDTYPE_ID', 'FLD_LEN', 'OBJ_ID_V', 'FKRULE_ID_V', 'FLD_FRML_V',
        'FLD_NOTNULL', 'FLD_DEF0', 'FLD_BOOL3', 'FLD_ACC', 'FLD_NOTBL', 'FLD_NOCRD', 'FLD_TRIDST', 'FLD_TRISRC']),
    dict(obj='FLD', id=15, name='Поле (разработчик)', sid=None, default=False, dev=True, ctrls=[
        'OBJ_ID', 'FLD_NAME', 'FLD_FIELD', 'FLDTYPE_ID', 'FLD_LEN', 'OBJ_ID_V', 'FKRULE_ID_V', 'FLD_FRML_V',
        'FLD_NOTNULL', 'FLD_DEF0', 'FLD_BOOL3', 'FLD_ACC', 'FLD_NOTBL', 'FLD_NOCRD', 'FLD_TRIDST', 'FLD_TRISRC',
        'FLD_HASFRML', 'FLD_VIRT', 'FLD_SYS', 'FLD_SID']),
    dict(obj='OBJ', id=27, name='Объект', sid=None, default=True, dev=False, ctrls=[
        'OBJ_NAME', 'OBJ_NAME2', 'OBJ_TABLE', 'OBJ_TMPL', 'OBJ_HASTMPL', 'OBJ_REF', 'OBJ_HASTREE', 'OBJ_NOMENU']),
    dict(obj='OBJ', id=28, name='Объект (разработчик)', sid=None, default=False, dev=True, ctrls=[
        'OBJ_NAME', 'OBJ_NAME2', 'OBJ_TABLE', 'OBJ_TMPL', 'OBJ_HASTMPL', 'OBJ_REF', 'OBJ_HASTREE', 'OBJ_NOMENU',
        'OBJ_TREE', 'OBJ_META', 'OBJ_SYS']),
    dict(obj='FLDTYPE', id=31, name='Тип поля', sid=None, default=True, dev=False, ctrls=[
        'FLDTYPE_SID', 'FLDTYPE_NAME', 'FLDTYPE_COLWIDTH', 'FLDTYPE_LEN']),
    dict(obj='TRI', id=34, name='Триггер приемника', sid='Dst', default=False, dev=False, ctrls=[
        'TRITYPE_ID', 'DEP_ID', 'DFLD_ID', 'SFLD_ID',
        dict(type=CTRL_CHECKBOX, sid='Recalc', name='Пересчитать существующие данные')]),
    dict(obj='TRI', id=35, name='Триггер источника', sid='Src', default=True, dev=False, ctrls=[
        'TRITYPE_ID', 'DEP_ID', 'DFLD_ID', 'SFLD_ID',
        dict(type=CTRL_CHECKBOX, sid='Recalc', name='Пересчитать существующие данные')]),
    dict(obj='TRI', id=None, name='Удаление триггера', sid='Del', default=False, dev=False, ctrls=[
        dict(type=CTRL_CHECKBOX, sid='Recalc', name='Пересчитать существующие данные')]),
    dict(obj='FRMLIT', id=None, name='Константа', sid='Value', default=False, dev=False, ctrls=[
        'FLDTYPE_ID', 'FRMLIT_VALUE']),
    dict(obj='USR', id=None, name='Вход в систему', sid='Auth', default=False, dev=False, ctrls=[
        'USR_LOGIN', 'USR_PAS']),
    dict(obj=None, id=None, name='Ввод строки', sid='EditStr', default=False, dev=False, ctrls=[
        dict(type=CTRL_STREDIT, sid='Name', name='Название')]),
]

# Cards whose controls the catalog upgrade edits get fixed keys; so does the user card.
FIXED_CARD_KEYS = {('USR', None): 50}

# ---------------------------------------------------------------------------------------------------------------
# Table views. Every object gets a default view and every link a default view of its child rows, with every field
# that may appear in tables; the ones below differ. A column is a column name or a path tuple ending in the shown
# column, optionally with a caption: (('DEP_ID', 'OBJ_ID'), 'Родительский объект').

TRI_LIST = ['TRITYPE_ID', (('DEP_ID', 'OBJ_ID'), 'Родительский объект'), 'DFLD_ID', 'SFLD_ID', 'TRI_SYS']

VIEWS = [
    # object or link (child table, link column), id, SID, default, developer, columns (None = the default set)
    dict(obj='OBJ', id=40, default=True, dev=False, cols=[
        'OBJ_NAME', 'OBJ_NAME2', 'OBJ_TABLE', 'OBJ_TMPL', 'OBJ_HASTMPL', 'OBJ_REF', 'OBJ_HASTREE', 'OBJ_NOMENU']),
    dict(obj='OBJ', id=41, default=False, dev=True, cols=[
        'OBJ_NAME', 'OBJ_NAME2', 'OBJ_TABLE', 'OBJ_TMPL', 'OBJ_HASTMPL', 'OBJ_REF', 'OBJ_HASTREE', 'OBJ_NOMENU',
        'OBJ_TREE', 'OBJ_META', 'OBJ_SYS']),
    dict(dep=('FLD', 'OBJ_ID'), id=9, default=True, dev=False, cols=[
        'FLD_NAME', 'FLD_FIELD', 'FLDTYPE_ID', 'FLD_LEN', 'FLD_NOTNULL', 'FLD_DEF0', 'FLD_HASFRML', 'FLD_TRIDST',
        'FLD_TRISRC']),
    dict(dep=('FLD', 'OBJ_ID'), id=10, default=False, dev=True, cols=[
        'FLD_NAME', 'FLD_FIELD', 'FLDTYPE_ID', 'FLD_LEN', 'FLD_NOTNULL', 'FLD_DEF0', 'FLD_HASFRML', 'FLD_TRIDST',
        'FLD_TRISRC', 'FLD_BOOL3', 'FLD_ACC', 'FLD_NOTBL', 'FLD_NOCRD', 'FLD_VIRT', 'FLD_SYS', 'FLD_SID']),
    dict(dep=('TRI', 'DFLD_ID'), id=19, default=True, dev=False, cols=TRI_LIST),
    dict(dep=('TRI', 'SFLD_ID'), id=20, default=True, dev=False, cols=TRI_LIST),
    dict(obj='TRI', id=None, default=True, dev=False, cols=TRI_LIST),
]

FIXED_VIEW_KEYS = {('USR', None): 60}

# ---------------------------------------------------------------------------------------------------------------
# Rows of the sample application and of the settings.

GOODGRP_ROWS = [  # id, lft, rgt, name
    (1, 1, 10, 'Корень'), (2, 2, 5, 'Электроника'), (3, 3, 4, 'Ноутбуки'), (4, 6, 7, 'Канцелярия'),
    (5, 8, 9, 'Мебель'),
]
CLIENT_ROWS = [  # id, name, phone, email, address
    (1, 'ООО «Северный ветер»', '+7 812 555-01-10', 'office@sevveter.example', 'Санкт-Петербург, Невский пр., 1'),
    (2, 'ИП Смирнова А. В.', '+7 495 555-22-33', 'smirnova@mail.example', 'Москва, ул. Лесная, 7'),
    (3, 'АО «Вектор»', '+7 343 555-44-00', 'zakaz@vector.example', 'Екатеринбург, ул. Мира, 15'),
]
GOODS_ROWS = [  # id, name, article, group, unit, price
    (1, 'Ноутбук 15"', 'NB-150', 3, 'шт', '54990.00'),
    (2, 'Мышь беспроводная', 'MS-200', 2, 'шт', '890.00'),
    (3, 'Бумага А4, 500 листов', 'PA-4500', 4, 'пач', '349.50'),
    (4, 'Ручка шариковая', 'PN-010', 4, 'шт', '25.00'),
    (5, 'Стул офисный', 'CH-300', 5, 'шт', '6490.00'),
]
ORD_ROWS = [  # id, number, date, client, note
    (1, '2024-001', '2024-03-04', 1, 'Доставка до офиса'),
    (2, '2024-002', '2024-03-11', 2, None),
    (3, '2024-003', '2024-03-18', 1, None),
    (4, '2024-004', '2024-04-02', 3, 'Самовывоз'),
]
ORDLINE_ROWS = [  # id, order, goods, quantity, price
    (1, 1, 1, '2.000', '54990.00'),
    (2, 1, 2, '2.000', '890.00'),
    (3, 2, 3, '10.000', '349.50'),
    (4, 2, 4, '50.000', '25.00'),
    (5, 3, 5, '4.000', '6490.00'),
    (6, 4, 3, '20.000', '340.00'),
]
PAYMENT_ROWS = [  # id, order, date, sum
    (1, 1, '2024-03-05', '111760.00'),
    (2, 2, '2024-03-12', '2000.00'),
    (3, 2, '2024-03-20', '1745.00'),
    (4, 4, '2024-04-02', '3400.00'),
]
CURR_ROWS = [(1, 'Рубль', 1), (2, 'Доллар США', 0), (3, 'Евро', 0)]
CURRATE_ROWS = [(1, 2, '2024-01-01', '89.6883'), (2, 3, '2024-01-01', '99.1919'),
                (3, 2, '2024-04-01', '92.3660'), (4, 3, '2024-04-01', '99.6125')]

# Summary triggers: key, type, link (child table, link column), destination, source. Keys 1 and 5 count the
# catalog's own trigger uses; the others feed the sample application. The debt of an order is its lines less its
# payments: two rules of the version-1 catalog (which knows no rules over two fields of one row) that Firebird
# carries out with every change of a line or a payment. Like the sample's other rules after the upgrade, they belong
# to the user.
TRI_ROWS = [
    (1, 'AddCnt', ('TRI', 'DFLD_ID'), ('FLD', 'FLD_TRIDST'), None, True),
    (2, 'AddSum', ('ORDLINE', 'ORD_ID'), ('ORD', 'ORD_SUM'), ('ORDLINE', 'ORDLINE_SUM'), True),
    (3, 'AddCnt', ('ORD', 'CLIENT_ID'), ('CLIENT', 'CLIENT_ORDCNT'), None, True),
    (4, 'AddSum', ('PAYMENT', 'ORD_ID'), ('ORD', 'ORD_PAID'), ('PAYMENT', 'PAYMENT_SUM'), True),
    (5, 'AddCnt', ('TRI', 'SFLD_ID'), ('FLD', 'FLD_TRISRC'), None, True),
    (6, 'AddSum', ('ORDLINE', 'ORD_ID'), ('ORD', 'ORD_DEBT'), ('ORDLINE', 'ORDLINE_SUM'), False),
    (7, 'DedSum', ('PAYMENT', 'ORD_ID'), ('ORD', 'ORD_DEBT'), ('PAYMENT', 'PAYMENT_SUM'), False),
]

# Formulas: field -> tree of (function SID, children) / ('field', column) / ('const', field type, text).
FORMULAS = {
    ('ORDLINE', 'ORDLINE_SUM'): ('Mul', [('field', 'ORDLINE_QTY'), ('field', 'ORDLINE_PRICE')]),
}

# Detail books of the sample objects: object, name, links (child table, link column).
DETAIL_BOOKS = [
    ('CLIENT', 'Заказы клиента', [('ORD', 'CLIENT_ID')]),
    ('GOODS', 'Продажи товара', [('ORDLINE', 'GOODS_ID')]),
    ('ORD', 'Строки и платежи', [('ORDLINE', 'ORD_ID'), ('PAYMENT', 'ORD_ID')]),
]

# Filters: key, object or link, name, developer flag, mandatory flag, condition (column of FLTR, value).
# Keys 3 and 7 are retired by the upgrade to version 19, which moves filter 1 onto link 4 as well.
FILTERS = [
    (1, ('obj', 'FLTR'), 'Фильтры пользователей', 1, 0, ('FLTR_DEV', '0')),
    (3, ('dep', 4), 'Фильтры пользователей', 1, 0, ('FLTR_DEV', '0')),
    (7, ('dep', 4), 'Необязательные фильтры', 1, 0, ('FLTR_MAND', '0')),
]

INFO_ROWS = [(1, 'dbver', 'Версия базы данных', '1'), (2, 'guid', 'Идентификатор базы данных', '')]

# The digest of the empty password, as the client stores passwords.
EMPTY_PASSWORD = '2jmj7l5rSw0yVb/vlWAYkK/YBwk='
ADMIN = dict(id=1, name='Администратор', login='admin')
