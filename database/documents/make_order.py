#!/usr/bin/env python3
"""Writes order.docx, the sample application's order form (document template 1), beside this script.

The form holds the placeholders of the template's columns: the order's "[Номер]", "[Дата]", "[Клиент]" and
"[Сумма]", and in the row of the lines table "[N]" and the line columns of link 38 ("[38:Товар]" ...). Run it again
after changing the form and commit both files.
"""
import os
import zipfile
from xml.sax.saxutils import escape

W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main'


def run(text, bold=False, size=None):
    props = ''
    if bold or size:
        props = '<w:rPr>' + ('<w:b/>' if bold else '') + (f'<w:sz w:val="{size}"/>' if size else '') + '</w:rPr>'
    return f'<w:r>{props}<w:t xml:space="preserve">{escape(text)}</w:t></w:r>'


def par(runs, align=None, after=120):
    props = f'<w:pPr><w:spacing w:after="{after}"/>' + (f'<w:jc w:val="{align}"/>' if align else '') + '</w:pPr>'
    return f'<w:p>{props}{runs}</w:p>'


def cell(text, width, bold=False, align=None, shade=False):
    props = f'<w:tcPr><w:tcW w:w="{width}" w:type="dxa"/>'
    if shade:
        props += '<w:shd w:val="clear" w:color="auto" w:fill="E7E6E6"/>'
    props += '</w:tcPr>'
    return f'<w:tc>{props}{par(run(text, bold), align, 0)}</w:tc>'


COLUMNS = [('№', '[N]', 600, 'center'), ('Товар', '[38:Товар]', 4000, None),
           ('Количество', '[38:Количество]', 1500, 'right'), ('Цена', '[38:Цена]', 1500, 'right'),
           ('Сумма', '[38:Сумма]', 1700, 'right')]

border = ''.join(f'<w:{side} w:val="single" w:sz="4" w:space="0" w:color="000000"/>'
                 for side in ('top', 'left', 'bottom', 'right', 'insideH', 'insideV'))
table = ('<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/><w:tblBorders>' + border + '</w:tblBorders></w:tblPr>'
         '<w:tblGrid>' + ''.join(f'<w:gridCol w:w="{c[2]}"/>' for c in COLUMNS) + '</w:tblGrid>'
         '<w:tr><w:trPr><w:tblHeader/></w:trPr>' +
         ''.join(cell(c[0], c[2], True, 'center', True) for c in COLUMNS) + '</w:tr>'
         '<w:tr>' + ''.join(cell(c[1], c[2], False, c[3]) for c in COLUMNS) + '</w:tr></w:tbl>')

body = (par(run('Заказ № [Номер] от [Дата]', True, 32), 'center', 240) +
        par(run('Клиент: ') + run('[Клиент]', True)) +
        par(run('Состав заказа:')) + table +
        par(run('Итого: ') + run('[Сумма]', True) + run(' руб.'), 'right') +
        par(run('Подпись ____________________'), None, 0) +
        '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/>'
        '<w:pgMar w:top="1134" w:right="850" w:bottom="1134" w:left="1134" w:header="708" w:footer="708" '
        'w:gutter="0"/></w:sectPr>')

document = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            f'<w:document xmlns:w="{W}"><w:body>{body}</w:body></w:document>')

styles = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
          f'<w:styles xmlns:w="{W}"><w:docDefaults><w:rPrDefault><w:rPr>'
          '<w:rFonts w:ascii="Liberation Serif" w:hAnsi="Liberation Serif" w:cs="Liberation Serif"/>'
          '<w:sz w:val="24"/><w:lang w:val="ru-RU"/></w:rPr></w:rPrDefault></w:docDefaults></w:styles>')

content_types = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
    '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    '<Default Extension="xml" ContentType="application/xml"/>'
    '<Override PartName="/word/document.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
    '<Override PartName="/word/styles.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>'
    '</Types>')

rels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
        'officeDocument" Target="word/document.xml"/></Relationships>')

doc_rels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
            'styles" Target="styles.xml"/></Relationships>')

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'order.docx')
with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
    # A fixed date keeps the file the same from run to run.
    for name, data in (('[Content_Types].xml', content_types), ('_rels/.rels', rels),
                       ('word/document.xml', document), ('word/_rels/document.xml.rels', doc_rels),
                       ('word/styles.xml', styles)):
        info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(info, data.encode('utf-8'))
print(out)
