import QtQuick 2.15
import QtQuick.Scene3D 2.15
import Qt3D.Core 2.15
import Qt3D.Render 2.15
import Qt3D.Extras 2.15
import Vesk 1.0

// The book's 3-D space: a camera that puts the page at (startX, startY), pageHeight tall, where the
// window shows it (one scene unit a pixel at the page's depth, y pointing up), and one light. The
// page entities given to it hang below its root entity.
Scene3D {
    id: scene

    property real startX: 0
    property real startY: 0
    property real pageHeight: 0
    // The camera frames an area `frameWidth` wide, as tall as this item, of which this item shows the
    // columns from `frameX` on: a narrower item draws the same picture, only less of it.
    property real frameX: 0
    property real frameWidth: width
    readonly property real fieldOfView: 60
    // From the camera to the pages' plane, where a scene unit is a pixel.
    readonly property real cameraDistance: 2 * pageHeight / Math.tan(fieldOfView * Math.PI / 180)
    readonly property vector3d lightDirection: light.worldDirection
    property alias camera: book_camera
    default property alias pages: root_entity.data

    // The pages' edges are their pictures' own; a multisampled frame costs about twice as much to
    // render in software.
    multisample: false

    // Hidden, the scene lets the window rest.
    readonly property ScenePause pause: ScenePause {
        scene: scene
        paused: !scene.visible
    }

    Entity {
        id: root_entity
        components: [
            RenderSettings {
                renderPolicy: RenderSettings.OnDemand
                activeFrameGraph: ForwardRenderer {
                    clearColor: "transparent"
                    camera: Camera {
                        id: book_camera
                        // The perspective of a field of view of `fieldOfView` over the whole frame,
                        // cut to this item's columns.
                        readonly property real halfHeight: nearPlane * Math.tan(scene.fieldOfView * Math.PI / 360)
                        readonly property real halfWidth: halfHeight * scene.frameWidth / Math.max(1, scene.height)
                        projectionType: CameraLens.FrustumProjection
                        left: halfWidth * (2 * scene.frameX / Math.max(1, scene.frameWidth) - 1)
                        right: halfWidth * (2 * (scene.frameX + scene.width) / Math.max(1, scene.frameWidth) - 1)
                        bottom: -halfHeight
                        top: halfHeight
                        nearPlane: 100
                        farPlane: 5000
                        position: Qt.vector3d(scene.startX, scene.startY + scene.pageHeight / 2, scene.cameraDistance)
                        viewCenter: Qt.vector3d(scene.startX, scene.startY + scene.pageHeight / 2, 0)
                        upVector: Qt.vector3d(0, 1, 0)
                    }
                }
            }
        ]

        Entity {
            components: [
                DirectionalLight {
                    id: light
                    worldDirection: Qt.vector3d(0, 0, -1)
                },
                Transform {
                    translation: Qt.vector3d(scene.startX, scene.startY + scene.pageHeight / 2, 1200)
                }
            ]
        }
    }
}
